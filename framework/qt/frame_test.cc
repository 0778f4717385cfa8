/*
 * Builds a Frame at (20, 40) inside a 300 by 200 parent and checks the caption label the frame
 * puts into that parent: hidden while empty, centred on the top line, following moves and hiding,
 * above earlier controls, and removed with the frame.
 */
#include "framework/qt/frame.h"

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>
#include <QLabel>

#include "framework/qt/test_application.h"

namespace qt_hooks {
namespace {

class FrameTest : public testing::Test {
 protected:
  FrameTest() {
    parent_.resize(300, 200);
    frame_ = new Frame(&parent_);
    frame_->setGeometry(20, 40, 150, 100);
  }

  // The one caption label that the frame put into its parent.
  QLabel* CaptionLabel() {
    QLabel* found = nullptr;
    // Only direct children count, so labels inside the frame are not found; a second label fails
    // the test.
    for (QLabel* label : parent_.findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
      EXPECT_EQ(found, nullptr) << "more than one caption";
      found = label;
    }
    return found;
  }

  // Declared before parent_, so the application exists before any widget is made: members are
  // built in declaration order.
  QApplication& app_ = qttest::Application();
  QWidget parent_;
  Frame* frame_;
};

TEST_F(FrameTest, WithoutACaptionShowsNone) {
  parent_.show();
  EXPECT_EQ(frame_->Caption(), "");
  EXPECT_TRUE(frame_->CaptionPlace().isEmpty());
  ASSERT_NE(CaptionLabel(), nullptr);
  EXPECT_FALSE(CaptionLabel()->isVisible());
}

TEST_F(FrameTest, CaptionSitsOnTheTopLineAndFollowsTheFrame) {
  frame_->SetCaption("Storage");
  parent_.show();
  EXPECT_EQ(frame_->Caption(), "Storage");
  QRect place = frame_->CaptionPlace();
  EXPECT_TRUE(CaptionLabel()->isVisible());
  EXPECT_EQ(place, CaptionLabel()->geometry());
  // The frame's top is at y 40, so the centre lies there within a pixel of rounding; the left is
  // 20 plus the 6-pixel indent, 26.
  EXPECT_LE(std::abs(place.center().y() - 40), 1) << place.center().y();
  EXPECT_EQ(place.left(), 26);

  // A longer caption widens it; a moved frame takes it along.
  frame_->SetCaption("Quorvel on the Karst river");
  EXPECT_GT(frame_->CaptionPlace().width(), place.width());
  frame_->move(60, 100);
  place = frame_->CaptionPlace();
  EXPECT_LE(std::abs(place.center().y() - 100), 1) << place.center().y();
  // The new top is at 100 and the left is 60 plus 6, 66.
  EXPECT_EQ(place.left(), 66);

  // Hidden with the frame, shown again with it; "" takes it away.
  frame_->hide();
  EXPECT_FALSE(CaptionLabel()->isVisible());
  frame_->show();
  EXPECT_TRUE(CaptionLabel()->isVisible());
  frame_->SetCaption("");
  EXPECT_FALSE(CaptionLabel()->isVisible());
  EXPECT_TRUE(frame_->CaptionPlace().isEmpty());
}

TEST_F(FrameTest, CaptionStandsAboveControlsMadeBeforeIt) {
  // Made after the frame's caption label and covering its place, so the caption is found on top
  // only because PlaceCaption raises it.
  auto* earlier = new QLabel("earlier", &parent_);
  earlier->setGeometry(0, 0, 300, 60);
  frame_->SetCaption("Weapons");
  parent_.show();
  QWidget* on_top = parent_.childAt(frame_->CaptionPlace().center());
  EXPECT_NE(on_top, nullptr);
  EXPECT_NE(on_top, earlier);
}

TEST_F(FrameTest, DestroyingTheFrameTakesItsCaptionAway) {
  frame_->SetCaption("Multiplayer");
  delete frame_;
  // The caption belongs to parent_, so only the frame's destructor can have removed it.
  EXPECT_EQ(parent_.findChildren<QLabel*>().size(), 0);
}

}  // namespace
}  // namespace qt_hooks
