#include "framework/qt/frame.h"

#include <qdrawutil.h>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPalette>

namespace qt_hooks {

namespace {

// The caption's text starts 8 pixels in from the frame's left edge, with 2 pixels of the line
// left out on either side of it.
constexpr int kCaptionIndent = 6;
constexpr int kCaptionGap = 2;

}  // namespace

Frame::Frame(QWidget* parent) : QWidget(parent) {
  // Without a parent the caption can only be shown inside the frame, clipped at its top.
  caption_ = new QLabel(parent != nullptr ? parent : this);
  caption_->setContentsMargins(kCaptionGap, 0, kCaptionGap, 0);
  // The caption's own background hides the part of the line that runs behind it.
  caption_->setAutoFillBackground(true);
  caption_->hide();
}

Frame::~Frame() {
  // The caption belongs to the parent, which may outlive the frame.
  if (caption_ && caption_->parent() != this) delete caption_;
}

void Frame::SetCaption(const QString& caption) {
  caption_->setText(caption);
  PlaceCaption();
}

QString Frame::Caption() const {
  return caption_ ? caption_->text() : QString();
}

QRect Frame::CaptionPlace() const {
  if (!caption_ || caption_->text().isEmpty()) return QRect();
  return caption_->geometry();
}

void Frame::PlaceCaption() {
  if (!caption_) return;
  caption_->setFont(font());
  caption_->adjustSize();
  const QPoint top_left = caption_->parent() == this ? QPoint(0, 0) : pos();
  caption_->move(top_left.x() + kCaptionIndent, top_left.y() - caption_->height() / 2);
  caption_->setVisible(!caption_->text().isEmpty() && !isHidden());
  caption_->raise();
}

void Frame::paintEvent(QPaintEvent*) {
  // A sunken one-pixel shade is the etched line: dark outside on the top and left, light
  // outside on the bottom and right, filling exactly the frame's place.
  QPainter painter(this);
  qDrawShadeRect(&painter, rect(), palette(), /*sunken=*/true, /*lineWidth=*/1,
                 /*midLineWidth=*/0);
}

void Frame::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  PlaceCaption();
}

void Frame::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  PlaceCaption();
}

void Frame::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  PlaceCaption();
}

void Frame::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) PlaceCaption();
}

}  // namespace qt_hooks
