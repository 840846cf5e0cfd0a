// Joining a name below a folder, as text (the disk is not read): the one join that the
// output folder, the theme writers, the host file lookups and the log files share, and
// the one that keeps the spelling of a folder that may be a Windows path.
//
//   join_path("/opt/qs", "a")                    -> "/opt/qs/a"
//   join_path("/opt/qs/", "a")                   -> "/opt/qs/a"
//   join_in_root_style("C:\\RAD", "bin\\x.bat")  -> "C:\\RAD\\bin\\x.bat"
//   join_in_root_style("/opt/rad", "bin\\x.bat") -> "/opt/rad/bin/x.bat"
#pragma once

#include <string>
#include <string_view>

namespace kestrine {

/// `name` below `folder` with one "/" between them, none when `folder` is empty or ends
/// with "/"; `name` is taken as it is (an empty `name` gives the folder with its "/").
std::string join_path(std::string_view folder, std::string_view name);

/// `relative` below `root` in the root's own separator style: a root with a "\" or a
/// drive letter is a Windows path, joined with "\" and `relative` kept as it is spelled;
/// any other root is joined with "/", and every "\" of `relative` becomes "/". No
/// separator is added after a root that ends with one.
std::string join_in_root_style(std::string_view root, std::string_view relative);

} // namespace kestrine
