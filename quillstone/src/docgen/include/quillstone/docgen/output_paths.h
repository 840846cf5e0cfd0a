// Paths between generated files as links write them: the way from one folder to a file,
// and a path in the slash form of a URL. Both work on the text alone, with "/" and "\"
// as separators and an optional drive prefix ("C:"), and never touch the disk.
//
//   utils::relative_path("docs/a/b.html", "docs/c") == "../a/b.html"
//   utils::to_url_path("..\\a\\b")                 == "../a/b"
//   utils::to_url_path("a\\b\\")                   == "a/b/"
#pragma once

#include <string>
#include <string_view>

namespace quillstone::docgen::utils {

/// The path that leads from the folder `base` to `path`, joined with "/". `path`
/// unchanged when exactly one of the two is absolute, or when `base` climbs with ".."
/// where `path` does not; empty when they are the same.
std::string relative_path(std::string_view path, std::string_view base);

/// `path` with every separator written "/": a rooted path starts with "/", the final "/"
/// is kept only when the text ends with "\" (or the result is "/" alone).
std::string to_url_path(std::string_view path);

} // namespace quillstone::docgen::utils
