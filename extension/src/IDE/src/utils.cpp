/*
 * Small helpers for XML text, doc ids, paths and the IDE's services. Those that need an IDE
 * service check each pointer on the way and fall back to a default or an error when one is absent.
 */
#include "quillstone/utils.h"

#include "corvane/file_utils.h"
#include "fennick/disposing.h"
#include "fennick/host/host.h"
#include "fennick/ide.h"
#include "support/xml_escape.h"

namespace quillstone::utils {

std::string EscapeXml(std::string_view text) {
  return kestrine::xml_writer::escape_xml(text).str();
}

std::u16string EscapeXml(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  // Each input character is handled once, so the ampersands written here are not escaped again.
  for (char16_t c : text) {
    switch (c) {
    case u'&': out += u"&amp;"; break;
    case u'<': out += u"&lt;"; break;
    case u'>': out += u"&gt;"; break;
    case u'"': out += u"&quot;"; break;
    case u'\'': out += u"&apos;"; break;
    default: out += c;
    }
  }
  return out;
}

// "T:Unit1.TFoo" gives "Unit1.TFoo"; the result is a view into the caller's text.
std::string_view StripDocIdPrefix(std::string_view doc_id) {
  size_t colon = doc_id.find(':');
  return colon == std::string_view::npos ? doc_id : doc_id.substr(colon + 1);
}

// The trailing slash is kept: "/opt/ide/ext.so" gives "/opt/ide/".
std::string GetExtensionFolder() {
  std::string module = fennick::ide::ExtensionModulePath();
  size_t slash = module.rfind('/');
  return slash == std::string::npos ? std::string("./") : module.substr(0, slash + 1);
}

// Zero covers both a missing editor service and a margin without a value.
int GetEditorRightMargin() {
  fennick::host::Host *ide = fennick::host::IdeServices();
  fennick::host::EditorServices *editors = ide ? ide->editor_services() : nullptr;
  if (!editors)
    return 0;
  return editors->right_margin(kPascalEditOptions).value_or(0);
}

kestrine::Result<void> RunWizard(const std::string &bin_folder,
                                 const std::vector<std::string> &args) {
  fennick::host::Host *ide = fennick::host::IdeServices();
  fennick::host::Shell *shell = ide ? ide->shell() : nullptr;
  if (!shell)
    return std::unexpected(kestrine::Error("Cannot start the wizard: the IDE offers no shell"));
  return shell->spawn(corvane::utils::CombinePath(bin_folder, kWizardProgram), args,
                      GetExtensionFolder());
}

fennick::host::DisposableRef BindActionProc(fennick::host::Action &action,
                                            std::function<void()> proc) {
  // Assignment replaces an earlier handler instead of adding to it.
  action.on_execute = std::move(proc);
  return fennick::disposing::EmptyDisposable();
}

} // namespace quillstone::utils
