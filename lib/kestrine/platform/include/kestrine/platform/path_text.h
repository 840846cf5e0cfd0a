// Making user-written paths absolute as text, without touching the disk.
//
// Paths from users and project files have Windows syntax ("\" or "/", drive letters);
// the result is a path of this machine, with "/" and with "." and ".." resolved:
//
//   absolute_path_text("/work", "docs\\..\\x.qsproj")  -> "/work/x.qsproj"
//   absolute_path_text("/work/docs", "/tmp/a.log")     -> "/tmp/a.log"
//
// Links are not followed and the path need not exist.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrine::platform {

/// `path` taken against the absolute folder `base`. A path with a drive, share or device
/// prefix names nothing on this machine: it comes back in Windows form, normalised, and
/// fails when opened; so does a path taken against such a base ("C:\\A\\B" + "..\\C" ->
/// "C:\\A\\C"). ".." above the root stays at the root.
std::string absolute_path_text(std::string_view base, std::string_view path);

/// The folder part of an absolute path ("/a/b.txt" -> "/a"); none for a root or "".
std::optional<std::string> parent_path_text(std::string_view path);

/// The current folder, or none when it cannot be determined.
std::optional<std::string> current_folder();

} // namespace kestrine::platform
