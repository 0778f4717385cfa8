// A frame control: an etched rectangle that groups controls. Its line is drawn exactly on the
// frame's place, and a caption sits on the top line, interrupting it, as a captioned frame is
// drawn on Windows. Controls inside a frame are placed relative to its top-left corner.
#pragma once
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

class QLabel;

namespace qt_hooks {

class Frame : public QWidget {
  Q_OBJECT

 public:
  // A frame without a caption inside `parent`; the caption, once set, is a control of `parent`,
  // since half of it stands above the frame's place.
  explicit Frame(QWidget* parent);
  ~Frame() override;

  // Shows `caption` on the top line; "" shows none and leaves the line whole.
  void SetCaption(const QString& caption);
  // The caption shown, "" when none.
  QString Caption() const;
  // Where the caption stands, in the coordinates of the frame's parent; empty when none.
  QRect CaptionPlace() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // Puts the caption on the top line, centred on it, and shows it while the frame shows.
  void PlaceCaption();

  QPointer<QLabel> caption_;
};

}  // namespace qt_hooks
