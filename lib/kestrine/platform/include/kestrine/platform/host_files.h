// Opening files named by Windows-syntax paths on this machine.
//
// A path from a project file is split by Windows rules and its components joined with
// "/". Where a component's exact spelling does not exist, a directory entry equal to it
// ignoring ASCII case is used, because the file systems those projects come from ignore
// case:
//
//   resolve_host_path("..\\Source\\Spring.inc")  -> "../source/spring.inc" (if so spelled)
//
// Drive letters, shares and device paths have no meaning here and resolve to an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/error.h"

namespace kestrine::platform {

/// Files larger than this are refused by `read_host_file` unless the caller says otherwise.
inline constexpr size_t kDefaultMaxFileBytes = 64u << 20;

/// The host path of an existing file or directory, or an error naming the path.
/// "." components are dropped and ".." steps back one resolved component. A path that
/// holds a NUL character names nothing.
Result<std::string> resolve_host_path(std::string_view windows_path);

/// Whether `resolve_host_path` finds something there.
bool host_path_exists(std::string_view windows_path);

/// The bytes of a file. Fails for a missing path, a directory ("Failed to read directory
/// as file: <path>"), anything else that is not a regular file (a pipe, a device) and a
/// file over `max_bytes`. Never waits for a writer.
Result<std::string> read_host_file(std::string_view windows_path,
                                   size_t max_bytes = kDefaultMaxFileBytes);

/// Why the file at the host path `host` (already in this system's spelling) cannot be
/// read, or "" when it can: "not a regular file" for a folder, pipe, device or socket,
/// the system's reason ("No such file or directory", "Permission denied") otherwise.
/// Never waits: see `read_regular_host_file`.
std::string regular_host_file_problem(const std::string &host);

/// The bytes of the regular file at the host path `host`, at most `max_bytes`. Fails with
/// the reason alone, as `regular_host_file_problem` words it, or "the file has N bytes,
/// more than the limit of M". Never waits for a writer: anything but a regular file is
/// refused by `stat` before it is opened, and the open itself does not block, so a pipe
/// put there between the two is refused as well.
Result<std::string> read_regular_host_file(const std::string &host, uint64_t max_bytes);

/// The first `bytes` bytes of the regular file at the host path `host` (all of it when
/// shorter). Fails and never waits as `read_regular_host_file` does.
Result<std::string> read_regular_host_file_head(const std::string &host, size_t bytes);

} // namespace kestrine::platform
