/*
 * Creates the Qt windows of the updater behind their interfaces and shows its plain messages,
 * handing each window the callback or handler it reports to.
 */
#include "corvane/update/forms/qt_update_ui.h"

#include <QMessageBox>

#include "corvane/update/forms/download_update_form.h"
#include "corvane/update/forms/update_available_form.h"
#include "corvane/update/update_texts.h"
#include "qt_text.h"

namespace corvane::update {

std::unique_ptr<IUpdateAvailableWindow>
TQtUpdateUi::CreateUpdateAvailableWindow(IUpdateActionHandler &handler) {
  return std::make_unique<TfrmUpdateAvailable>(handler);
}

std::unique_ptr<IDownloadUpdateWindow> TQtUpdateUi::CreateDownloadWindow(TInstallHandler install) {
  // The main window serves for centring; the form has no Qt parent, so the returned pointer is its
  // owner.
  return std::make_unique<TfrmDownloadUpdate>(std::move(install), main_window_.data());
}

void TQtUpdateUi::ShowMessage(const std::string &text) {
  QMessageBox::information(main_window_.data(), QText(kSoftwareUpdateCaption),
                           QString::fromStdString(text));
}

} // namespace corvane::update
