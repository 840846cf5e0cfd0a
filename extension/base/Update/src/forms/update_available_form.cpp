/*
 * Shows an offered update with its release notes and reports the user's choice to the handler.
 * ShowResponse() stores the answer of a check and opens the window. Each button records its choice
 * and closes, and done() turns the closing into one call of HandleUpdateAction(). Closing without
 * a button counts as a reminder for later. The notes are displayed in a web view whose requests
 * pass through an interceptor that blocks remote ones.
 */
#include "corvane/update/forms/update_available_form.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>

#include "corvane/components/doc_host_ui_handler.h"
#include "corvane/components/web_browser_ex.h"
#include "corvane/update/update_texts.h"
#include "qt_text.h"

namespace corvane::update {
namespace {

constexpr int kUpdateFormWidth = 560;
constexpr int kUpdateFormHeight = 420;

// Lets the release notes load only what is on this machine: the page itself and what
// lies beside it. Every request to the network, a link followed included, is blocked.
class TLocalOnlyInterceptor final : public QWebEngineUrlRequestInterceptor {
public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo &info) override {
    const QString scheme = info.requestUrl().scheme();
    // An image at an https address gives false here and is blocked, while the file: page of the
    // notes loads. The about scheme is needed for the blank page that ShowResponse() loads when
    // there are no notes.
    bool local = scheme == QLatin1String("file") || scheme == QLatin1String("about") ||
                 scheme == QLatin1String("data");
    info.block(!local);
  }
};

} // namespace

TfrmUpdateAvailable::TfrmUpdateAvailable(IUpdateActionHandler &handler)
    : TBaseForm(nullptr, Qt::Window), handler_(handler) {
  setObjectName(QStringLiteral("frmUpdateAvailable"));
  setWindowTitle(QText(kSoftwareUpdateCaption));
  setModal(false);

  st_message_ = new QLabel(QText(kNewUpdateAvailableText), this);
  st_message_->setObjectName(QStringLiteral("stMessage"));
  st_message_->setTextFormat(Qt::PlainText);
  QFont bold = st_message_->font();
  bold.setBold(true);
  st_message_->setFont(bold);

  auto *panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("pnlReleaseNotes"));
  panel->setFrameShape(QFrame::StyledPanel);
  wb_release_notes_ = new components::TWebBrowserEx(panel);
  wb_release_notes_->setObjectName(QStringLiteral("wbReleaseNotes"));
  QWebEngineSettings *settings = wb_release_notes_->page()->settings();
  // These attributes are set on this page's own settings, so other web views keep theirs. With
  // scripts and plugins off, the notes are displayed as static content.
  settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  // The form is the interceptor's parent and so frees it; the page merely refers to it, which is
  // why the destructor detaches it first.
  local_only_ = new TLocalOnlyInterceptor(this);
  wb_release_notes_->page()->setUrlRequestInterceptor(local_only_);
  doc_host_ = new components::TDocHostUIHandler(wb_release_notes_);
  doc_host_->setParent(this);
  auto *panel_layout = new QVBoxLayout(panel);
  panel_layout->setContentsMargins(1, 1, 1, 1);
  panel_layout->addWidget(wb_release_notes_);

  btn_download_or_install_ = new QPushButton(QText(kDownloadButtonText), this);
  btn_download_or_install_->setObjectName(QStringLiteral("btnDownloadOrInstall"));
  btn_download_or_install_->setDefault(true);
  btn_remind_me_later_ = new QPushButton(QText(kRemindMeLaterButtonText), this);
  btn_remind_me_later_->setObjectName(QStringLiteral("btnRemindMeLater"));
  btn_remind_me_later_->setAutoDefault(false);
  connect(btn_download_or_install_, &QPushButton::clicked, this, [this] {
    // The stored response is read at the click, by the same test that ShowResponse() uses for the
    // button's text, so text and action agree. With a verified installer the button installs,
    // without one it downloads.
    Choose(response_.VerifiedInstallerPath ? TUpdateAction::Install : TUpdateAction::Download);
  });
  connect(btn_remind_me_later_, &QPushButton::clicked, this,
          [this] { Choose(TUpdateAction::RemindLater); });

  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_download_or_install_);
  buttons->addWidget(btn_remind_me_later_);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(st_message_);
  // The stretch of 1 gives extra height to the notes when the window grows.
  layout->addWidget(panel, 1);
  layout->addLayout(buttons);
  resize(kUpdateFormWidth, kUpdateFormHeight);
}

TfrmUpdateAvailable::~TfrmUpdateAvailable() {
  showing_response_ = false; // nothing is answered as the window goes
  // The page goes with the view; its interceptor must not go first.
  wb_release_notes_->page()->setUrlRequestInterceptor(nullptr);
}

// May be called again on a window that is already open: the new response then replaces the old
// one, and a closing answers for the new one.
void TfrmUpdateAvailable::ShowResponse(const TUpdateCheckResponse &response) {
  response_ = response;
  pending_action_.reset(); // a choice of an earlier showing does not count again
  setWindowTitle(QString::fromStdString(UpdateCaption(response.AppName)));
  btn_download_or_install_->setText(
      QText(response.VerifiedInstallerPath ? kInstallButtonText : kDownloadButtonText));
  st_message_->setText(QString::fromStdString(UpdateAvailableMessage(response)));
  // A missing or empty path loads a blank page, as otherwise the notes of an earlier response
  // would stay in view.
  if (response.ReleaseNotesHtmlPath && !response.ReleaseNotesHtmlPath->empty())
    wb_release_notes_->load(
        QUrl::fromLocalFile(QString::fromStdString(*response.ReleaseNotesHtmlPath)));
  else
    wb_release_notes_->load(QUrl(QStringLiteral("about:blank")));
  // The window is centred when it was hidden; if it is already open, it keeps its place.
  if (!isVisible()) {
    if (QScreen *on = screen()) {
      QRect frame(QPoint(0, 0), frameGeometry().size());
      frame.moveCenter(on->availableGeometry().center());
      move(frame.topLeft());
    }
  }
  // Set before the window appears, since done() gives no answer while this is false.
  showing_response_ = true;
  show();
  raise();
  activateWindow();
  btn_download_or_install_->setFocus();
}

void TfrmUpdateAvailable::BringToFront() {
  // show() would bring a minimized window back still minimized.
  if (isMinimized())
    showNormal();
  else
    show();
  raise();
  activateWindow();
}

// close() leads through QDialog's reject() to done(), which reads the choice, so it has to be
// stored first.
void TfrmUpdateAvailable::Choose(TUpdateAction action) {
  pending_action_ = action;
  close();
}

// The common end of each closing. The window is hidden first, then the answer is given once per
// showing: a second call finds showing_response_ false and returns.
void TfrmUpdateAvailable::done(int r) {
  TBaseForm::done(r);
  if (!showing_response_)
    return;
  showing_response_ = false;
  // Esc and the title bar's close button leave no pending action, so they count as RemindLater.
  TUpdateAction action = pending_action_.value_or(TUpdateAction::RemindLater);
  pending_action_.reset();
  if (!OfferedUpdate(response_))
    return;
  TUpdateCheckResponse response = response_; // the handler may show the window again
  // This call comes last, with the flags already cleared: if the handler shows the window again,
  // nothing after it can undo the new showing's state.
  handler_.HandleUpdateAction(response, action);
}

} // namespace corvane::update

#include "corvane/update/forms/moc_update_available_form.cpp"
