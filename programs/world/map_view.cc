/*
 * Draws one map as a grid of squares, scaled to fit the widget and centred in it, with its cities,
 * people, reachable squares and a cursor. It turns the arrow keys, Enter and clicks into travel
 * requests. Show keeps its own copies of what to draw and repaints. SquareSize, Origin and
 * SquareRect hold the one geometry that paintEvent draws with and mousePressEvent inverts, so a
 * click lands on the square drawn there. Map coordinates start at 1, and game::SquareOf gives a
 * place's square. TravelRequested only asks; the widget moves nobody itself.
 */
#include "programs/world/map_view.h"

#include <algorithm>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "framework/qt/controls.h"

namespace world {
namespace {

const QColor kLand(214, 226, 180);
const QColor kReachable(238, 244, 206);
const QColor kGrid(160, 172, 130);
const QColor kCity(150, 96, 56);
const QColor kPerson(60, 60, 140);
const QColor kPlayer(200, 30, 30);
const QColor kCursor(20, 90, 220);

}  // namespace

MapView::MapView(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  // paintEvent fills the whole widget first, as an opaque paint event needs.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void MapView::Show(const Traveller& traveller, const std::vector<game::City>& cities,
                   const std::vector<Person>& people, bool keep_cursor) {
  traveller_ = traveller;
  cities_ = cities;
  people_ = people;
  // The cursor returns to the player's square when it is not kept, or when the map no longer holds
  // it, such as a cursor at (9, 9) after a move to a 5 x 5 map.
  if (!keep_cursor || !traveller.map.Holds(cursor_.x(), cursor_.y())) {
    cursor_ = QPoint(game::SquareOf(traveller.place.x), game::SquareOf(traveller.place.y));
  }
  update();
}

int MapView::SquareSize() const {
  const game::Map& map = traveller_.map;
  // An empty map gives 0, which paintEvent and mousePressEvent take to mean there is nothing to
  // draw or click.
  if (map.width < 1 || map.height < 1) return 0;
  // One pixel is kept back for the last grid line, and the smaller of the two fits wins, never
  // below 1. A 392 x 386 widget with a 10 x 8 map gives min(391 / 10, 385 / 8) = min(39, 48) = 39.
  return std::max(1, std::min((width() - 1) / map.width, (height() - 1) / map.height));
}

QPoint MapView::Origin() const {
  const int size = SquareSize();
  // This centres the map: a size of 39 and a width of 10 in 392 pixels give (392 - 390) / 2 = 1
  // pixel of margin on the left.
  return QPoint((width() - size * traveller_.map.width) / 2,
                (height() - size * traveller_.map.height) / 2);
}

QRect MapView::SquareRect(int x, int y) const {
  // Squares off the map get an empty rectangle, which the drawing loops and the cursor then skip.
  if (!traveller_.map.Holds(x, y)) return QRect();
  const int size = SquareSize();
  return QRect(Origin() + QPoint((x - 1) * size, (y - 1) * size), QSize(size, size));
}

void MapView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  const game::Map& map = traveller_.map;
  if (SquareSize() == 0) {
    painter.drawText(rect(), Qt::AlignCenter, "There is no map to travel on.");
    return;
  }
  const int px = game::SquareOf(traveller_.place.x);
  const int py = game::SquareOf(traveller_.place.y);
  // The land, lighter within the player's reach while they may travel today.
  for (int y = 1; y <= map.height; ++y) {
    for (int x = 1; x <= map.width; ++x) {
      // Reach is counted with Steps from the player's square. Once the player has moved, no square
      // is lit.
      const bool reachable = !traveller_.moved && Steps(px, py, x, y) <= traveller_.reach;
      painter.fillRect(SquareRect(x, y), reachable ? kReachable : kLand);
      painter.setPen(kGrid);
      painter.drawRect(SquareRect(x, y));
    }
  }
  const int size = SquareSize();
  // Cities: a house on their square, their name below it.
  for (const game::City& city : cities_) {
    if (!game::SameMap(city.place.map, map.file)) continue;
    if (city.place.x != game::SquareOf(city.place.x)) continue;  // between squares: not drawn
    if (city.place.y != game::SquareOf(city.place.y)) continue;
    const QRect square = SquareRect(game::SquareOf(city.place.x), game::SquareOf(city.place.y));
    if (square.isEmpty()) continue;
    // The house is the square less a fifth on each side: a 39-pixel square loses 39 / 5 = 7 on
    // each side, leaving a 25-pixel house.
    painter.fillRect(square.adjusted(size / 5, size / 5, -size / 5, -size / 5), kCity);
    // The name box is 120 pixels wide and centred under the square, so a long name may run over
    // the squares beside it.
    QRect label(square.center().x() - 60, square.bottom() + 1, 120, 14);
    painter.setPen(Qt::black);
    painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop, qt_hooks::Display(city.name));
  }
  // People: a dot on their square, the player a ring of their own.
  painter.setRenderHint(QPainter::Antialiasing);
  for (const Person& person : people_) {
    const QRect square = SquareRect(game::SquareOf(person.place.x), game::SquareOf(person.place.y));
    if (square.isEmpty()) continue;
    if (person.player) {
      painter.setPen(QPen(kPlayer, 3));
      painter.setBrush(Qt::NoBrush);
      painter.drawEllipse(square.adjusted(3, 3, -3, -3));
    } else {
      painter.setPen(Qt::NoPen);
      painter.setBrush(kPerson);
      // The dot is a quarter of the square, but at least 4 pixels, and sits in the top right
      // corner.
      const int dot = std::max(4, size / 4);
      painter.drawEllipse(QRect(square.right() - dot - 1, square.top() + 2, dot, dot));
    }
  }
  painter.setBrush(Qt::NoBrush);
  // The cursor is solid and 2 pixels wide with focus, dotted and 1 pixel wide without it.
  painter.setPen(QPen(kCursor, hasFocus() ? 2 : 1, hasFocus() ? Qt::SolidLine : Qt::DotLine));
  painter.drawRect(SquareRect(cursor_.x(), cursor_.y()).adjusted(1, 1, -1, -1));
}

void MapView::keyPressEvent(QKeyEvent* event) {
  QPoint step;
  switch (event->key()) {
    case Qt::Key_Left:
      step = QPoint(-1, 0);
      break;
    case Qt::Key_Right:
      step = QPoint(1, 0);
      break;
    case Qt::Key_Up:
      step = QPoint(0, -1);
      break;
    case Qt::Key_Down:
      step = QPoint(0, 1);
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (traveller_.map.Holds(cursor_.x(), cursor_.y()))
        emit TravelRequested(cursor_.x(), cursor_.y());
      return;
    default:
      // Keys not handled here go on to QWidget's own handling.
      QWidget::keyPressEvent(event);
      return;
  }
  // The cursor stays on the map.
  const QPoint next = cursor_ + step;
  // A step off the map is dropped and the cursor stays where it was.
  if (traveller_.map.Holds(next.x(), next.y())) cursor_ = next;
  update();
}

void MapView::mousePressEvent(QMouseEvent* event) {
  // Any button gives focus, so the arrow keys work after a click; only the left button travels.
  setFocus(Qt::MouseFocusReason);
  if (event->button() != Qt::LeftButton) return;
  const int size = SquareSize();
  if (size == 0) return;
  const QPoint at = event->position().toPoint() - Origin();
  // Clicks in the margin left of or above the map are ignored. Clicks to the right or below give a
  // square past the map, which fails Holds.
  if (at.x() < 0 || at.y() < 0) return;
  // Integer division inverts SquareRect: with a size of 39, a click 80 pixels right of the origin
  // is square 80 / 39 + 1 = 3.
  const int x = at.x() / size + 1;
  const int y = at.y() / size + 1;
  if (!traveller_.map.Holds(x, y)) return;
  cursor_ = QPoint(x, y);
  update();
  // The cursor moves before the request, so it marks the square even when the journey is refused.
  emit TravelRequested(x, y);
}

}  // namespace world
