// Writing a whole text to a file descriptor: the one loop over short writes and
// interrupted calls that log sinks, the message transport and the output files share.
//
//   if (int error = write_all(fd, bytes); error != 0)
//     return std::unexpected(system_error(error));
#pragma once

#include <string_view>

namespace kestrine {

/// Writes all of `bytes` to `fd`, again after a short write and after EINTR. Returns 0
/// when every byte was written, else the errno of the write that failed (EIO for a write
/// that wrote nothing); what was written before the failure stays written.
int write_all(int fd, std::string_view bytes);

} // namespace kestrine
