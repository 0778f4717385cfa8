// The map the player is on, drawn square by square: its cities with their names, the people on it,
// the player marked, the squares within the player's reach, and a cursor that the arrow keys move.
// A click on a square, or Enter, asks to travel there.
#pragma once
#include <string>
#include <vector>

#include <QPoint>
#include <QRect>
#include <QWidget>

#include "programs/world/world.h"

namespace world {

class MapView : public QWidget {
  Q_OBJECT

 public:
  explicit MapView(QWidget* parent = nullptr);

  // What to draw. The cursor goes back to the player's square, or with `keep_cursor` stays
  // where it is while that lies on the map.
  void Show(const Traveller& traveller, const std::vector<game::City>& cities,
            const std::vector<Person>& people, bool keep_cursor = false);

  // The cursor's square (map coordinates, from 1).
  QPoint Cursor() const { return cursor_; }
  // The place of a square in the widget; empty for a square off the map.
  QRect SquareRect(int x, int y) const;

 signals:
  // The player asks to travel to a square.
  void TravelRequested(int x, int y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  // The size of one square in pixels and the map's top left corner.
  int SquareSize() const;
  QPoint Origin() const;

  Traveller traveller_;
  std::vector<game::City> cities_;
  std::vector<Person> people_;
  QPoint cursor_;
};

}  // namespace world
