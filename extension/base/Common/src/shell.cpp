/*
 * Opens a target with the system's default application and turns a failure into an EOSError with
 * its display text.
 */
#include "corvane/shell.h"

#include "corvane/exceptions.h"
#include "kestrine/platform/default_application.h"

namespace corvane::shell {

void ShellOpen(std::string_view target) {
  auto opened = kestrine::platform::open_with_default_application(target);
  if (!opened)
    throw EOSError(opened.error().display_line());
}

} // namespace corvane::shell
