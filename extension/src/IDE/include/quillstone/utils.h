// Small helpers the bootstrap, the documentation inspector and the editor page commands
// share.
//
//   EscapeXml("a<b & 'c'")                 -> "a&lt;b &amp; &apos;c&apos;"
//   StripDocIdPrefix("T:Spring.TNullable") -> "Spring.TNullable"
//   GetEditorRightMargin()                 -> 80  (0 when the IDE has no Pascal editor options)
//   RunWizard(bin, {"-import:/p/App.dproj", "-compiler:27"})
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fennick/host/disposable.h"
#include "fennick/host/ui.h"
#include "support/error.h"

namespace quillstone::utils {

/// The editor options whose right margin the page wraps at.
inline constexpr std::string_view kPascalEditOptions = "Borland.EditOptions.Pascal";
/// The wizard program in the IDE's "bin" folder.
inline constexpr std::string_view kWizardProgram = "QuillstoneWizard";

/// Replaces "&" (first), "<", ">", "\"" and "'" by their entities; an entity already in
/// the text gets its ampersand escaped again.
std::string EscapeXml(std::string_view text);
std::u16string EscapeXml(std::u16string_view text);

/// The text after the first ":"; a text without ":" unchanged.
std::string_view StripDocIdPrefix(std::string_view doc_id);

/// The folder of the extension's library, with a trailing "/".
std::string GetExtensionFolder();

/// The right margin of the IDE's Pascal editor options; 0 when the IDE has none.
int GetEditorRightMargin();

/// Starts the wizard of `bin_folder` with `args` (no shell) in the extension's folder.
/// Fails when the IDE offers no shell or the program cannot be started.
kestrine::Result<void> RunWizard(const std::string &bin_folder,
                                 const std::vector<std::string> &args);

/// Sets the action's execute handler to `proc`; the handler lives with the action, so the
/// answer is the shared empty disposable.
fennick::host::DisposableRef BindActionProc(fennick::host::Action &action,
                                            std::function<void()> proc);

/// As `BindActionProc`, with a method of `object` (which must outlive the action).
template <class T>
fennick::host::DisposableRef BindActionMethod(fennick::host::Action &action, T *object,
                                              void (T::*method)()) {
  return BindActionProc(action, [object, method] { (object->*method)(); });
}

} // namespace quillstone::utils
