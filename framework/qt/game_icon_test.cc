#include "framework/qt/game_icon.h"

#include <cstdlib>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "framework/qt/program_window.h"
#include "framework/qt/test_application.h"

namespace qt_hooks {
namespace {

const int kSizes[] = {16, 32, 48, 64, 128, 256};

class GameIconTest : public testing::Test {
 protected:
  QApplication& app_ = qttest::Application();
};

TEST_F(GameIconTest, HoldsEverySize) {
  QIcon icon = GameIcon();
  ASSERT_FALSE(icon.isNull());
  for (int size : kSizes) {
    EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
    QImage drawn = icon.pixmap(size, size).toImage();
    EXPECT_EQ(drawn.size(), QSize(size, size));
    // Something is drawn: the tile's corner is clear, its middle is not.
    EXPECT_EQ(qAlpha(drawn.pixel(0, 0)), 0) << size;
    EXPECT_EQ(qAlpha(drawn.pixel(size / 2, size / 2)), 255) << size;
  }
}

// The icon decodes its images at its first use: it must answer every question as an icon made of
// the same files at once does, at the sizes it holds, between them and beyond them, in each mode.
TEST_F(GameIconTest, AnswersAsTheIconOfItsFiles) {
  QIcon files;
  for (int size : kSizes) {
    files.addFile(QString(":/vorrik/vorrik-%1.png").arg(size), QSize(size, size));
  }
  QIcon icon = GameIcon();
  EXPECT_FALSE(icon.isNull());
  EXPECT_EQ(icon.availableSizes(), files.availableSizes());
  for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
    EXPECT_EQ(icon.availableSizes(mode), files.availableSizes(mode)) << mode;
    for (QSize size : {QSize(16, 16), QSize(20, 20), QSize(100, 100), QSize(256, 256),
                       QSize(300, 300), QSize(40, 24)}) {
      EXPECT_EQ(icon.actualSize(size, mode), files.actualSize(size, mode)) << mode;
      EXPECT_EQ(icon.pixmap(size, mode).toImage(), files.pixmap(size, mode).toImage())
          << mode << " " << size.width() << "x" << size.height();
    }
  }
  QImage painted(64, 40, QImage::Format_ARGB32_Premultiplied);
  QImage expected = painted;
  painted.fill(Qt::transparent);
  expected.fill(Qt::transparent);
  QPainter on_painted(&painted);
  icon.paint(&on_painted, QRect(3, 2, 50, 30));
  on_painted.end();
  QPainter on_expected(&expected);
  files.paint(&on_expected, QRect(3, 2, 50, 30));
  on_expected.end();
  EXPECT_EQ(painted, expected);
}

class IconWindow : public ProgramWindow {
 public:
  IconWindow() : ProgramWindow("Icon", QSize(100, 50)) {}
  void Load() override {}
  void Unload() override {}
};

// The icon comes once the window is on the screen, or at once for a window shown or put minimized,
// which is not exposed; the program's message boxes without a parent window get it then too.
TEST_F(GameIconTest, EveryProgramWindowCarriesItOnceShown) {
  IconWindow window;
  EXPECT_FALSE(window.testAttribute(Qt::WA_SetWindowIcon)) << "handed over before it is shown";
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.testAttribute(Qt::WA_SetWindowIcon); }, 5000));
  EXPECT_EQ(window.windowIcon().availableSizes(), GameIcon().availableSizes());
  EXPECT_EQ(QApplication::windowIcon().availableSizes(), GameIcon().availableSizes());

  IconWindow minimized;
  minimized.showMinimized();
  EXPECT_TRUE(minimized.testAttribute(Qt::WA_SetWindowIcon));
  EXPECT_EQ(minimized.windowIcon().availableSizes(), GameIcon().availableSizes());

  IconWindow minimized_at_once;
  minimized_at_once.show();
  minimized_at_once.setWindowState(Qt::WindowMinimized);
  EXPECT_TRUE(minimized_at_once.testAttribute(Qt::WA_SetWindowIcon));
}

TEST_F(GameIconTest, DesktopEntryNamesNameTheInstalledEntries) {
  struct Case {
    const char* app;
    const char* entry;
  };
  const Case cases[] = {{"Vorrik", "org.vorrik.Vorrik"},
                        {"Vorrik Combat", "org.vorrik.Vorrik.Combat"},
                        {"Vorrik City", "org.vorrik.Vorrik.City"},
                        {" Vorrik City ", "org.vorrik.Vorrik.City"}};
  for (const Case& c : cases) {
    EXPECT_EQ(DesktopEntryName(c.app), c.entry) << c.app;
    EXPECT_TRUE(QFile::exists(QString(VORRIK_PACKAGING_DIR "/%1.desktop").arg(c.entry))) << c.entry;
  }
}

// The PNG sizes are rendered from the SVG by packaging/icons/render: a changed SVG whose PNGs
// were not rendered again shows here. Renderers differ a little at the edges, so the test
// allows a small mean difference.
TEST_F(GameIconTest, PngsAreTheSvgRendered) {
  QTemporaryDir rendered;
  ASSERT_TRUE(rendered.isValid());
  const QString icons = VORRIK_PACKAGING_DIR "/icons/";
  for (int size : kSizes) {
    const QString out = rendered.filePath(QString("%1.png").arg(size));
    QProcess rsvg;
    rsvg.start("rsvg-convert", {"-w", QString::number(size), "-h", QString::number(size),
                                icons + "org.vorrik.Vorrik.svg", "-o", out});
    ASSERT_TRUE(rsvg.waitForFinished(30000)) << "rsvg-convert (Debian librsvg2-bin) did not run";
    ASSERT_EQ(rsvg.exitCode(), 0) << rsvg.readAllStandardError().toStdString();
    QImage fresh = QImage(out).convertToFormat(QImage::Format_ARGB32);
    QImage kept =
        QImage(icons + QString("vorrik-%1.png").arg(size)).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(kept.size(), QSize(size, size));
    ASSERT_EQ(fresh.size(), kept.size());
    double difference = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        QRgb a = fresh.pixel(x, y);
        QRgb b = kept.pixel(x, y);
        difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                      std::abs(qBlue(a) - qBlue(b)) + std::abs(qAlpha(a) - qAlpha(b));
      }
    }
    EXPECT_LT(difference / (size * size * 4), 2.0) << "vorrik-" << size << ".png";
  }
}

}  // namespace
}  // namespace qt_hooks
