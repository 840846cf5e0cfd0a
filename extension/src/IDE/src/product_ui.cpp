/*
 * Gives the product a user interface that needs nothing but the host's message dialog, and holds
 * the interface currently installed for the rest of the program. Whatever the plain classes have
 * to say ends in ShowIdeMessage, which drops the text when there is no host or no dialog service.
 * SetProductUi replaces the shared instance, and GetProductUi falls back to the plain one while
 * none is set.
 */
#include "quillstone/product_ui.h"

#include <sys/utsname.h>

#include <fstream>
#include <sstream>

#include "corvane/update/update_texts.h"
#include "fennick/host/host.h"
#include "quillstone/option_pages.h"

namespace quillstone::bootstrap {

// A file that cannot be opened or fails while being read leaves Credits empty, and the title is
// still returned. Binary mode keeps the file's bytes, line endings included, as they are.
TAboutContent LoadAboutContent(std::string title, const std::string &credits_file) {
  TAboutContent content{std::move(title), {}};
  std::ifstream in(credits_file, std::ios::binary);
  if (in) {
    std::ostringstream text;
    text << in.rdbuf();
    // Checked after the copy, so text cut short by a read error is not shown as if it were
    // complete.
    if (!in.bad())
      content.Credits = text.str();
  }
  return content;
}

namespace {

void ShowIdeMessage(const std::string &text) {
  fennick::host::Host *ide = fennick::host::IdeServices();
  if (fennick::host::Dialogs *dialogs = ide ? ide->dialogs() : nullptr)
    dialogs->show_message(text);
}

class TPlainUpdateAvailableWindow final : public corvane::update::IUpdateAvailableWindow {
public:
  void ShowResponse(const corvane::update::TUpdateCheckResponse &response) override {
    ShowIdeMessage(corvane::update::UpdateAvailableMessage(response));
  }
  // No window object is kept after the message, so there is nothing to report as showing or to
  // bring forward.
  bool IsShowing() const override { return false; }
  void BringToFront() override {}
};

class TPlainDownloadWindow final : public corvane::update::IDownloadUpdateWindow {
public:
  // Progress has no display here; the user hears only of the outcome, through DownloadCompleted or
  // DownloadFailed.
  void StartDownload(const std::string &,
                     std::shared_ptr<corvane::threading::ICancellationTokenSource>) override {}
  bool IsShowing() const override { return false; }
  void BringToFront() override {}
  void DownloadCompleted(const std::string &installer_path) override {
    ShowIdeMessage("The update was downloaded and verified: " + installer_path);
  }
  void DownloadFailed(const std::string &text) override { ShowIdeMessage(text); }
};

} // namespace

// The action handler is ignored, because a plain message offers no choice to pass back to it.
std::unique_ptr<corvane::update::IUpdateAvailableWindow>
TPlainUpdateUi::CreateUpdateAvailableWindow(corvane::update::IUpdateActionHandler &) {
  return std::make_unique<TPlainUpdateAvailableWindow>();
}

// The install handler is dropped: the closing message names the installer's path and nothing is
// started from here.
std::unique_ptr<corvane::update::IDownloadUpdateWindow>
TPlainUpdateUi::CreateDownloadWindow(TInstallHandler) {
  return std::make_unique<TPlainDownloadWindow>();
}

void TPlainUpdateUi::ShowMessage(const std::string &text) { ShowIdeMessage(text); }

void TPlainProductUi::ShowAbout(const TAboutContent &content) {
  // Without credits the title stands alone, with no trailing blank lines.
  ShowIdeMessage(content.Credits.empty() ? content.Title
                                         : content.Title + "\n\n" + content.Credits);
}

std::unique_ptr<fennick::host::OptionsFrame>
TPlainProductUi::CreateShortcutsFrame(std::shared_ptr<options::IOptionsProvider> options) {
  return std::make_unique<options::TShortcutsFrame>(std::move(options));
}

std::unique_ptr<fennick::host::OptionsFrame>
TPlainProductUi::CreateUpdateFrame(std::shared_ptr<options::IOptionsProvider> options) {
  return std::make_unique<options::TUpdateFrame>(std::move(options));
}

corvane::feedback::TSystemFacts TPlainProductUi::SystemFacts() {
  corvane::feedback::TSystemFacts facts;
  struct utsname name {};
  // uname returns 0 on success. On failure OsDescription keeps its default value and the facts are
  // still returned.
  if (::uname(&name) == 0)
    facts.OsDescription = std::string(name.sysname) + " " + name.release;
  return facts;
}

namespace {

std::shared_ptr<IProductUi> &Installed() {
  // A function-local static is built on first use, so callers do not depend on the order in which
  // globals are initialised.
  static std::shared_ptr<IProductUi> ui;
  return ui;
}

} // namespace

// Passing null goes back to the plain interface. Callers that still hold the earlier pointer keep
// that object alive.
void SetProductUi(std::shared_ptr<IProductUi> ui) { Installed() = std::move(ui); }

std::shared_ptr<IProductUi> GetProductUi() {
  // With nothing installed, each call makes a new object, so state must not be expected to carry
  // over between calls.
  if (!Installed())
    return std::make_shared<TPlainProductUi>();
  return Installed();
}

} // namespace quillstone::bootstrap
