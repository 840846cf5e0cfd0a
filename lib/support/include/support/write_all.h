// Writing a whole text to a file descriptor: the one loop over short writes and
// interrupted calls that log sinks, the message transport and the output files share;
// and replacing a file whole by writing a temporary file beside it and renaming it.
//
//   if (int error = write_all(fd, bytes); error != 0)
//     return std::unexpected(system_error(error));
//   write_then_rename("/out/.page.tmp", "/out/page.html", html)  -> 0, or the errno
#pragma once

#include <string>
#include <string_view>

namespace kestrine {

/// Writes all of `bytes` to `fd`, again after a short write and after EINTR. Returns 0
/// when every byte was written, else the errno of the write that failed (EIO for a write
/// that wrote nothing); what was written before the failure stays written.
int write_all(int fd, std::string_view bytes);

/// Writes `bytes` to the new file `temp` (created with `mode` less the umask, and not at
/// all when something is there, a link included) and renames it over `target`: `target`
/// is replaced whole or not at all, and a link planted at `target` is replaced, never
/// followed. Returns 0, else the errno of the step that failed; on failure `temp` is
/// removed and `target` is as it was. `temp` must be in the folder of `target`.
int write_then_rename(const std::string &temp, const std::string &target, std::string_view bytes,
                      unsigned mode = 0666);

} // namespace kestrine
