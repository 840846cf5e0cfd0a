// Making a Windows path relative to a directory.
//
//   relative_path("C:\\Proj\\Src\\img\\a.png", "C:\\Proj\\Src")  -> "img\\a.png"
//   relative_path("C:\\Other\\a.png", "C:\\Proj\\Src")           -> "..\\..\\Other\\a.png"
//   relative_path("img\\a.png", "C:\\Proj\\Src")                 -> "img\\a.png"
//   relative_path("D:\\a.png", "C:\\Proj\\Src")                  -> "D:\\a.png"
//
// Both '\' and '/' separate components; names compare byte for byte, so case matters.
// Nothing touches the file system.
#pragma once

#include <string>
#include <string_view>

namespace kestrine::xmldoc::utils {

/// `path` relative to the directory `base`, or `path` itself when there is no relative
/// form (exactly one of them absolute, or a ".." in `base` where they differ).
std::string relative_path(std::string_view path, std::string_view base);

} // namespace kestrine::xmldoc::utils
