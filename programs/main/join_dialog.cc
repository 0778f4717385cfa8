/*
 * Builds the "Join" dialog as a form prefilled from the broker settings that
 * Link::ReadBrokerSettings returns when a join is stored, and wires its buttons. JoinNow checks
 * that the host and ID fit Windows-1252, builds a Link::JoinRequest from the fields, and calls
 * Link::Join while the dialog waits. It then shows the result message in the outcome label. The
 * `joined` callback runs only when the result says the settings were stored. Join leaves the
 * dialog open; only Close rejects it.
 */
#include "programs/main/join_dialog.h"

#include <utility>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "framework/platform/hooks.h"
#include "framework/platform/text.h"
#include "framework/qt/controls.h"
#include "framework/status/status.h"

namespace vorrik_main {
namespace {

// A line edit with a "Browse..." button beside it.
QWidget* WithBrowse(QLineEdit* field, QPushButton** browse) {
  // Zero margins keep the field in line with the form's other rows. The button is handed back
  // through `browse` so that the caller can connect it.
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(field);
  *browse = new QPushButton("Browse...");
  layout->addWidget(*browse);
  return row;
}

}  // namespace

JoinDialog::JoinDialog(QWidget* parent, std::function<void()> joined)
    : QDialog(parent), joined_(std::move(joined)) {
  setObjectName("JoinDialog");
  setWindowTitle("Join a game on a broker");

  Link::BrokerSettings now;
  // When true, the stored host, port and CA file prefill the fields and the password placeholder
  // says a password is kept. The password field itself is never prefilled.
  const bool joined_now = Link::ReadBrokerSettings(&now);

  host_ = new QLineEdit(joined_now ? qt_hooks::Display(now.host) : QString());
  host_->setObjectName("BrokerHost");
  host_->setPlaceholderText("the broker's computer, e.g. 192.168.1.10");
  port_ = new QSpinBox;
  port_->setObjectName("BrokerPort");
  // 1 to 65535 is the range of TCP ports, so the spin box can never hold 0.
  port_->setRange(1, 65535);
  port_->setValue(joined_now ? now.port : Link::kDefaultBrokerPort);
  // The ID is prefilled from this computer's local ID, trimmed, whether or not a join is stored.
  id_ = new QLineEdit(qt_hooks::Display(platform::Trim(STATUS::RetrieveLocalID())));
  id_->setObjectName("ComputerID");
  password_ = new QLineEdit;
  password_->setObjectName("Password");
  password_->setEchoMode(QLineEdit::Password);
  password_->setPlaceholderText(joined_now ? "kept from the last join; type to change"
                                           : "this computer's password at the broker");
  password_file_ = new QLineEdit;
  password_file_->setObjectName("PasswordFile");
  password_file_->setPlaceholderText("or a file that holds it");
  QPushButton* browse_password = nullptr;
  QWidget* password_file_row = WithBrowse(password_file_, &browse_password);
  tls_ = new QCheckBox("Through TLS, with the CA file:");
  tls_->setObjectName("TLS");
  tls_ca_ = new QLineEdit(joined_now ? QString::fromStdString(now.tls_ca) : QString());
  tls_ca_->setObjectName("TLSCAFile");
  // TLS starts checked only when a stored join has a CA file.
  tls_->setChecked(joined_now && !now.tls_ca.empty());
  QPushButton* browse_ca = nullptr;
  QWidget* ca_row = WithBrowse(tls_ca_, &browse_ca);
  // The toggled connection below fires only on a change, so the starting state is set here.
  ca_row->setEnabled(tls_->isChecked());

  auto* form = new QFormLayout;
  form->addRow("Broker host:", host_);
  form->addRow("Port:", port_);
  form->addRow("This computer's ID:", id_);
  form->addRow("Password:", password_);
  form->addRow("Password file:", password_file_row);
  form->addRow(tls_, ca_row);

  outcome_ = new QLabel;
  outcome_->setObjectName("Outcome");
  outcome_->setWordWrap(true);
  outcome_->setMinimumWidth(360);

  auto* buttons = new QDialogButtonBox;
  // The box's accepted signal is never connected to accept(), so this role only places the button.
  join_ = buttons->addButton("Join", QDialogButtonBox::AcceptRole);
  join_->setObjectName("JoinButton");
  // Pressing Enter in a field presses Join.
  join_->setDefault(true);
  QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
  close->setObjectName("CloseButton");

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(outcome_);
  layout->addWidget(buttons);

  connect(tls_, &QCheckBox::toggled, ca_row, &QWidget::setEnabled);
  connect(browse_password, &QPushButton::clicked, this,
          [this] { Browse(password_file_, "The password file"); });
  connect(browse_ca, &QPushButton::clicked, this, [this] { Browse(tls_ca_, "The CA file"); });
  // Join keeps the dialog open: it says what came of it, and Close closes it.
  connect(join_, &QPushButton::clicked, this, [this] { JoinNow(); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void JoinDialog::Browse(QLineEdit* field, const QString& title) {
  // The chooser opens at the field's current text. Cancelling returns "" and leaves the field as
  // it was.
  const QString file = QFileDialog::getOpenFileName(this, title, field->text());
  if (!file.isEmpty()) field->setText(file);
}

Link::JoinResult JoinDialog::JoinNow() {
  Link::JoinRequest request;
  std::string host;
  std::string id;
  // An exact conversion fails on any character outside Windows-1252. Then the request is refused
  // with stored false, and Link::Join is never called.
  if (!platform::Utf8ToCp1252Exact(host_->text().trimmed().toStdString(), &host) ||
      !platform::Utf8ToCp1252Exact(id_->text().trimmed().toStdString(), &id)) {
    Link::JoinResult refused{Link::JoinOutcome::kBadRequest,
                             "The host and the ID take only the characters of Windows-1252.",
                             false};
    outcome_->setText(QString::fromStdString(refused.message));
    return refused;
  }
  request.address = host + ":" + std::to_string(port_->value());
  request.local_id = id;
  // A password typed is kept by the game in a file of the player's alone; a file given stays
  // where it is.
  request.password = password_->text().toStdString();
  // The password is taken untrimmed, so its blanks stay part of it; the file path is trimmed.
  request.password_file = password_file_->text().trimmed().toStdString();
  // With neither a password nor a file, the stored password file is reused. With no stored
  // settings both stay empty, and Link::Join gives its own answer.
  if (request.password.empty() && request.password_file.empty()) {
    Link::BrokerSettings now;
    if (Link::ReadBrokerSettings(&now)) request.password_file = now.password_file;
  }
  if (tls_->isChecked()) {
    // The CA path is read only when TLS is checked, so text left in the field otherwise is
    // ignored.
    request.tls_ca = tls_ca_->text().trimmed().toStdString();
    if (request.tls_ca.empty()) {
      Link::JoinResult refused{Link::JoinOutcome::kBadRequest,
                               "TLS needs the CA file that signed the broker's certificate.",
                               false};
      outcome_->setText(QString::fromStdString(refused.message));
      return refused;
    }
  }

  outcome_->setText(QString("Joining %1...").arg(QString::fromStdString(request.address)));
  // Disabled for the blocking call, so Join cannot be pressed twice.
  join_->setEnabled(false);
  platform::ProcessPendingEvents();  // shows it while the broker is asked (up to 5 seconds)
  Link::JoinResult result = Link::Join(request);
  join_->setEnabled(true);
  // Cleared whatever the outcome, failures included.
  password_->clear();
  outcome_->setText(qt_hooks::Display(result.message));
  if (result.stored && joined_) joined_();
  return result;
}

}  // namespace vorrik_main
