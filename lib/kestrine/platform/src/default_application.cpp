/*
 * Hands a path to the opener program as its single argument, waits for that program to end, and
 * reports a failed start, a failed wait, death by a signal or a nonzero exit status as an error.
 */
#include "kestrine/platform/default_application.h"

#include <string>

#include "kestrine/platform/child_process.h"

namespace kestrine::platform {

Result<void> open_with_default_application(std::string_view path) {
  // The opener stays in our process group, so that Ctrl-C while it runs reaches it too.
  auto child = ChildProcess::spawn({.program = std::string(kOpenerProgram),
                                    .args = {std::string(path)},
                                    .stdin_mode = ChildStream::Null,
                                    .own_process_group = false,
                                    .search_path = true});
  if (!child)
    return std::unexpected(child.error());
  auto status = child->wait();
  if (!status)
    return std::unexpected(status.error());
  // A child ended by a signal has no exit code, so this test must precede the dereference below.
  if (!status->code)
    return fail("{} was ended by signal {}", kOpenerProgram, status->signal);
  if (*status->code != 0)
    return fail("{} ended with exit status {}", kOpenerProgram, *status->code);
  return {};
}

} // namespace kestrine::platform
