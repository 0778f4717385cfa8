// The main menu's "Join..." dialog: the broker's host and port, this computer's ID, the password
// (typed, or a file that holds it) and TLS with a CA file. "Join" does what `zun router join`
// does, through the same code, and says in the dialog what came of it.
#pragma once
#include <functional>

#include <QDialog>

#include "framework/link/join.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace vorrik_main {

class JoinDialog : public QDialog {
 public:
  // `joined` runs after a join that stored its settings.
  JoinDialog(QWidget* parent, std::function<void()> joined);

  // Joins with what the dialog holds and shows the outcome; the typed password is cleared
  // afterwards, so that it is never shown again.
  Link::JoinResult JoinNow();

 private:
  // Asks for a file with the system's file chooser and puts its path into `field`.
  void Browse(QLineEdit* field, const QString& title);

  QLineEdit* host_ = nullptr;
  QSpinBox* port_ = nullptr;
  QLineEdit* id_ = nullptr;
  QLineEdit* password_ = nullptr;
  QLineEdit* password_file_ = nullptr;
  QCheckBox* tls_ = nullptr;
  QLineEdit* tls_ca_ = nullptr;
  QLabel* outcome_ = nullptr;
  QPushButton* join_ = nullptr;
  std::function<void()> joined_;
};

}  // namespace vorrik_main
