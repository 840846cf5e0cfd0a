/*
 * Shows one update download in a modeless window and offers to install its result. StartDownload()
 * puts the window in its running state, then DownloadCompleted() or DownloadFailed() ends it. The
 * two buttons act through QActions: the second button triggers whatever cancel_button_action_
 * points to, which is cancelling while a download runs and closing once it has ended. The install
 * handler is called after the window has closed.
 */
#include "corvane/update/forms/download_update_form.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "corvane/update/update_texts.h"
#include "qt_text.h"

namespace corvane::update {
namespace {

constexpr int kDownloadFormWidth = 380;
constexpr int kBarMaximum = 100;

// The bar of a failed download: full and red, as the system's error state draws it.
const QString kErrorBarStyle = QStringLiteral("QProgressBar::chunk { background-color: #c42b1c; }");

} // namespace

TfrmDownloadUpdate::TfrmDownloadUpdate(IUpdateUi::TInstallHandler install, QWidget *main_window)
    : TBaseForm(nullptr, Qt::Window), install_(std::move(install)), main_window_(main_window) {
  setObjectName(QStringLiteral("frmDownloadUpdate"));
  setWindowTitle(QText(kSoftwareUpdateCaption));
  setModal(false);
  // No is the default button, so pressing Enter at the question keeps the download going.
  confirm_ = [this](const QString &question) {
    return QMessageBox::question(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
  };

  lbl_message_ = new QLabel(QText(kDownloadingText), this);
  lbl_message_->setObjectName(QStringLiteral("lblMessage"));
  // DownloadFailed() puts a text from its caller here; as plain text, any markup in it is
  // displayed literally instead of being interpreted.
  lbl_message_->setTextFormat(Qt::PlainText);
  pb_download_ = new QProgressBar(this);
  pb_download_->setObjectName(QStringLiteral("pbDownload"));
  pb_download_->setTextVisible(false);

  act_install_ = new QAction(QText(kInstallButtonText), this);
  act_install_->setObjectName(QStringLiteral("actInstall"));
  act_cancel_ = new QAction(QText(kCancelButtonText), this);
  act_cancel_->setObjectName(QStringLiteral("actCancel"));
  act_close_ = new QAction(QText(kCloseButtonText), this);
  act_close_->setObjectName(QStringLiteral("actClose"));
  connect(act_install_, &QAction::triggered, this, [this] { Install(); });
  connect(act_cancel_, &QAction::triggered, this, [this] { Cancel(); });
  connect(act_close_, &QAction::triggered, this, [this] { CloseWindow(); });

  btn_install_ = new QPushButton(this);
  btn_install_->setObjectName(QStringLiteral("btnInstall"));
  btn_install_->setDefault(true);
  connect(btn_install_, &QPushButton::clicked, act_install_, &QAction::trigger);
  // QAction::changed fires when the text or the enabled state changes, so code that switches
  // act_install_ need not touch the button.
  connect(act_install_, &QAction::changed, this, [this] {
    btn_install_->setText(act_install_->text());
    btn_install_->setEnabled(act_install_->isEnabled());
  });
  btn_cancel_ = new QPushButton(this);
  btn_cancel_->setObjectName(QStringLiteral("btnCancel"));
  btn_cancel_->setAutoDefault(false);
  // The action is looked up at the click, so swapping cancel for close needs no new connection.
  connect(btn_cancel_, &QPushButton::clicked, this, [this] { cancel_button_action_->trigger(); });

  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_install_);
  buttons->addWidget(btn_cancel_);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(lbl_message_);
  layout->addWidget(pb_download_);
  layout->addStretch();
  layout->addLayout(buttons);

  // The action got its text before its changed signal was connected, so the button has to be given
  // it by hand here.
  btn_install_->setText(act_install_->text());
  act_install_->setEnabled(false);
  btn_install_->setEnabled(false);
  SetCancelButtonAction(act_cancel_);
  // The height comes from the size hint, so this must follow the filling of the layout and the
  // setting of the button texts.
  resize(kDownloadFormWidth, sizeHint().height());
}

TfrmDownloadUpdate::~TfrmDownloadUpdate() = default;

// Keeps the pointer and the button's text in step. The constructor has to call it before the
// window can be used, as the button and reject() use the pointer without a check.
void TfrmDownloadUpdate::SetCancelButtonAction(QAction *action) {
  cancel_button_action_ = action;
  btn_cancel_->setText(action->text());
}

void TfrmDownloadUpdate::StartDownload(
    const std::string &caption, std::shared_ptr<threading::ICancellationTokenSource> source) {
  // The window shares ownership of the source and replaces an earlier one without cancelling it;
  // cancelling the earlier download is up to the caller.
  source_ = std::move(source);
  // Forgets the installer of an earlier download, so that the reused window cannot hand out an old
  // path.
  installer_path_.clear();
  setWindowTitle(QString::fromStdString(caption));
  lbl_message_->setText(QText(kDownloadingText));
  // Removes the red style that a failed download may have left on the bar.
  pb_download_->setStyleSheet(QString());
  pb_download_->setRange(0, 0); // marquee: no end known
  act_install_->setEnabled(false);
  SetCancelButtonAction(act_cancel_);
  // A window that is already visible stays where the user put it. A hidden one is centred on the
  // visible main window, or else on the free area of its screen.
  if (!isVisible()) {
    QRect frame(QPoint(0, 0), frameGeometry().size());
    if (main_window_ && main_window_->isVisible()) {
      frame.moveCenter(main_window_->frameGeometry().center());
      move(frame.topLeft());
    } else if (QScreen *on = screen()) {
      frame.moveCenter(on->availableGeometry().center());
      move(frame.topLeft());
    }
  }
  show();
  raise();
  activateWindow();
}

void TfrmDownloadUpdate::BringToFront() {
  // show() alone would leave a minimized window minimized.
  if (isMinimized())
    showNormal();
  else
    show();
  raise();
  activateWindow();
}

void TfrmDownloadUpdate::DownloadCompleted(const std::string &installer_path) {
  installer_path_ = installer_path;
  lbl_message_->setText(QText(kDownloadCompletedText));
  // A range of 0 to 100 ends the marquee that StartDownload() began with the range 0 to 0; the
  // value then fills the bar.
  pb_download_->setRange(0, kBarMaximum);
  pb_download_->setValue(kBarMaximum);
  act_install_->setEnabled(true);
  SetCancelButtonAction(act_close_);
  btn_install_->setFocus();
}

// The install action is not touched: StartDownload() disabled it and cleared the path, so after a
// failure closing is what remains.
void TfrmDownloadUpdate::DownloadFailed(const std::string &text) {
  lbl_message_->setText(QString::fromStdString(text));
  pb_download_->setRange(0, kBarMaximum);
  pb_download_->setValue(kBarMaximum);
  pb_download_->setStyleSheet(kErrorBarStyle);
  SetCancelButtonAction(act_close_);
}

// QDialog sends Esc and the title bar's close button here, so they behave like the second button:
// a running download asks first, an ended one closes at once.
void TfrmDownloadUpdate::reject() { cancel_button_action_->trigger(); }

// A No leaves both the download and the window as they are. After a Yes the source is cancelled
// before the window closes.
void TfrmDownloadUpdate::Cancel() {
  if (!confirm_(QText(kCancelDownloadQuestion)))
    return;
  if (source_)
    source_->Cancel();
  CloseWindow();
}

void TfrmDownloadUpdate::Install() {
  // The path is copied before closing, so the handler gets the value from the moment of the click,
  // whatever the closing sets off.
  std::string path = installer_path_;
  CloseWindow();
  if (install_)
    install_(path);
}

// Calls done() directly: going through reject() would trigger the close action, which would come
// back here without end.
void TfrmDownloadUpdate::CloseWindow() { TBaseForm::done(QDialog::Rejected); }

} // namespace corvane::update

#include "corvane/update/forms/moc_download_update_form.cpp"
