#include "quillstone/product_ui.h"

#include <sys/utsname.h>

#include <fstream>
#include <sstream>

#include "fennick/host/host.h"
#include "quillstone/option_pages.h"

namespace quillstone::bootstrap {

TAboutContent LoadAboutContent(std::string title, const std::string &credits_file) {
  TAboutContent content{std::move(title), {}};
  std::ifstream in(credits_file, std::ios::binary);
  if (in) {
    std::ostringstream text;
    text << in.rdbuf();
    if (!in.bad())
      content.Credits = text.str();
  }
  return content;
}

void TPlainProductUi::ShowAbout(const TAboutContent &content) {
  fennick::host::Host *ide = fennick::host::IdeServices();
  if (fennick::host::Dialogs *dialogs = ide ? ide->dialogs() : nullptr)
    dialogs->show_message(content.Credits.empty() ? content.Title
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
  if (::uname(&name) == 0)
    facts.OsDescription = std::string(name.sysname) + " " + name.release;
  return facts;
}

namespace {

std::shared_ptr<IProductUi> &Installed() {
  static std::shared_ptr<IProductUi> ui;
  return ui;
}

} // namespace

void SetProductUi(std::shared_ptr<IProductUi> ui) { Installed() = std::move(ui); }

std::shared_ptr<IProductUi> GetProductUi() {
  if (!Installed())
    return std::make_shared<TPlainProductUi>();
  return Installed();
}

} // namespace quillstone::bootstrap
