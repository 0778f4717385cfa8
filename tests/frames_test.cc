// The frames of the three windows as they are drawn: each frame's etched line runs exactly on the
// rectangle that the window's layout gives it, its caption sits on the top line, and no control
// covers the line. The rectangles are measured in a picture of the window, not read from the
// frame's geometry.
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QPalette>

#include "framework/qt/controls.h"
#include "framework/qt/frame.h"
#include "framework/qt/program_window.h"
#include "framework/qt/test_application.h"
#include "programs/city/window.h"
#include "programs/combat/window.h"
#include "programs/main/main_window.h"

// Rectangles print as left,top widthxheight.
void PrintTo(const QRect& rect, std::ostream* out) {
  *out << rect.left() << "," << rect.top() << " " << rect.width() << "x" << rect.height();
}

namespace {

using qt_hooks::Frame;
using qt_hooks::Twips;

// How far from the layout's rectangle a drawn line is looked for, in pixels: less than the
// 8 pixels between a frame and the frame around it.
constexpr int kSearch = 6;

struct FrameCase {
  // The frame's object name, its caption, or the name of a control it holds.
  const char* frame;
  const char* caption;
  // Its rectangle in the window's client area, as the layout places it.
  QRect place;
};

struct WindowCase {
  const char* name;
  std::function<std::unique_ptr<qt_hooks::ProgramWindow>()> make;
  // What the program shows at run time in a frame's caption, set before the picture is taken.
  const char* frame_to_caption;
  const char* caption;
  std::vector<FrameCase> frames;
};

void PrintTo(const WindowCase& c, std::ostream* out) {
  *out << c.name;
}

Frame* FindFrame(QWidget& window, const std::string& key) {
  for (Frame* frame : window.findChildren<Frame*>())
    if (frame->objectName().toStdString() == key || frame->Caption().toStdString() == key)
      return frame;
  if (QWidget* control = window.findChild<QWidget*>(QString::fromStdString(key)))
    return qobject_cast<Frame*>(control->parentWidget());
  return nullptr;
}

// Whether every pixel of `image` on the row `y` from `left` to `right`, or on the column `x` from
// `top` to `bottom`, has `color`, leaving out the columns of `gap`.
bool RowIs(const QImage& image, int y, int left, int right, QRgb color, const QRect& gap) {
  for (int x = left; x <= right; ++x)
    if ((x < gap.left() || x > gap.right()) && image.pixel(x, y) != color) return false;
  return true;
}
bool ColumnIs(const QImage& image, int x, int top, int bottom, QRgb color) {
  for (int y = top; y <= bottom; ++y)
    if (image.pixel(x, y) != color) return false;
  return true;
}

// The edges of a frame's etched line, in the window's client area; -1 for one not found.
struct Edges {
  int left = -1, top = -1, right = -1, bottom = -1;
  bool operator==(const Edges&) const = default;
};

void PrintTo(const Edges& e, std::ostream* out) {
  const auto edge = [out](const char* name, int at) {
    *out << name << " ";
    if (at < 0)
      *out << "not found";
    else
      *out << at;
  };
  edge("left", e.left);
  edge(", top", e.top);
  edge(", right", e.right);
  edge(", bottom", e.bottom);
}

Edges EdgesOf(const QRect& rect) {
  return Edges{rect.left(), rect.top(), rect.right(), rect.bottom()};
}

// Where the etched line is drawn in the picture, searched within kSearch pixels of `place`,
// from the outside in: dark along the top and the left, light along the bottom and the right,
// each edge whole but for its corners (and on the top, the caption).
Edges DrawnFrame(const QImage& image, const QRect& place, const QRect& caption, QRgb dark,
                 QRgb light) {
  Edges drawn;
  const int x0 = place.left() + 2, x1 = place.right() - 2;
  const int y0 = place.top() + 2, y1 = place.bottom() - 2;
  for (int y = place.top() - kSearch; y <= place.top() + kSearch && drawn.top < 0; ++y)
    if (RowIs(image, y, x0, x1, dark, caption)) drawn.top = y;
  for (int y = place.bottom() + kSearch; y >= place.bottom() - kSearch && drawn.bottom < 0; --y)
    if (RowIs(image, y, x0, x1, light, QRect())) drawn.bottom = y;
  for (int x = place.left() - kSearch; x <= place.left() + kSearch && drawn.left < 0; ++x)
    if (ColumnIs(image, x, y0, y1, dark)) drawn.left = x;
  for (int x = place.right() + kSearch; x >= place.right() - kSearch && drawn.right < 0; --x)
    if (ColumnIs(image, x, y0, y1, light)) drawn.right = x;
  return drawn;
}

// The frames of the layouts, with their rectangles in the window's client area: the place of a
// frame inside another adds the outer frame's. The city's first frame is captioned at run time
// with the name of the local city.
// clang-format off
const WindowCase kWindows[] = {
    {"MainMenu", [] { return std::make_unique<vorrik_main::MainWindow>(); }, nullptr, nullptr,
     {{"World", "", QRect(16, 8, 185, 193)},
      {"Multiplayer", "Multiplayer", QRect(16, 208, 241, 113)},
      {"EndTurn", "", QRect(264, 208, 185, 113)}}},
    {"Combat", [] { return std::make_unique<combat::Window>(); }, nullptr, nullptr,
     {{"Frame1", "You", Twips(120, 120, 3375, 5055)},
      {"Frame3", "Weapons", Twips(120 + 120, 120 + 2400, 3135, 2535)},
      {"Frame2", "Enemy", Twips(3600, 120, 3375, 5055)},
      {"Frame4", "Weapons", Twips(3600 + 120, 120 + 2400, 3135, 2535)},
      {"Frame5", "Attacks received", Twips(120, 5640, 6855, 1560)}}},
    {"City", [] { return std::make_unique<city::Window>(); }, "Frame2", "Quorvel",
     {{"Frame2", "Quorvel", Twips(120, 120, 2535, 2295)},
      {"Frame1", "", Twips(5160, 120, 2775, 2295)},
      {"Frame3", "", Twips(120, 2520, 5535, 1815)},
      {"Frame4", "Storage", Twips(5760, 2520, 2175, 1815)}}},
};
// clang-format on

class FramesTest : public testing::TestWithParam<WindowCase> {
 protected:
  static void SetUpTestSuite() { qttest::Application(); }
};

TEST_P(FramesTest, EachFrameIsDrawnOnItsRectangleWithItsCaptionOnTheTopLine) {
  std::unique_ptr<qt_hooks::ProgramWindow> window = GetParam().make();
  if (GetParam().frame_to_caption != nullptr) {
    Frame* frame = FindFrame(*window, GetParam().frame_to_caption);
    ASSERT_NE(frame, nullptr);
    frame->SetCaption(GetParam().caption);
  }
  window->show();
  QApplication::processEvents();
  const QImage image = window->grab().toImage();
  ASSERT_EQ(image.size(), window->size());

  for (const FrameCase& c : GetParam().frames) {
    SCOPED_TRACE(c.frame);
    Frame* frame = FindFrame(*window, c.frame);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Caption().toStdString(), c.caption);
    const QRect place(frame->mapTo(window.get(), QPoint(0, 0)), frame->size());
    const QPalette& palette = frame->palette();
    // The caption stands in the frame's parent; in the window's coordinates:
    QRect caption = frame->CaptionPlace();
    if (!caption.isEmpty())
      caption.moveTopLeft(frame->parentWidget()->mapTo(window.get(), caption.topLeft()));

    EXPECT_EQ(DrawnFrame(image, c.place, caption, palette.color(QPalette::Dark).rgb(),
                         palette.color(QPalette::Light).rgb()),
              EdgesOf(c.place));
    EXPECT_EQ(place, c.place);

    EXPECT_EQ(caption.isEmpty(), std::string(c.caption).empty());
    if (!caption.isEmpty()) {
      // Centred on the top line, inside the frame's width, and breaking the line where it stands.
      EXPECT_LE(std::abs(caption.center().y() - c.place.top()), 1) << caption.center().y();
      EXPECT_GT(caption.left(), c.place.left());
      EXPECT_LT(caption.right(), c.place.right());
      EXPECT_FALSE(RowIs(image, c.place.top(), caption.left(), caption.right(),
                         palette.color(QPalette::Dark).rgb(), QRect()));
    }
    // The controls that the frame holds stand inside its line.
    for (QWidget* control : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (control->isHidden()) continue;
      EXPECT_TRUE(frame->rect().adjusted(2, 2, -2, -2).contains(control->geometry()))
          << control->objectName().toStdString() << " at " << control->x() << "," << control->y()
          << " " << control->width() << "x" << control->height();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, FramesTest, testing::ValuesIn(kWindows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
