/*
 * Checks relative_path on Windows paths: the result leads from the base to the path, or is the
 * path unchanged, for instance across drives.
 */
#include "kestrine/xmldoc/relative_path.h"

#include <gtest/gtest.h>

namespace kestrine::xmldoc::utils {
namespace {

TEST(RelativePath, WindowsPaths) {
  // Either slash separates parts, and case matters. From C:\Proj\Src to C:\Other\a.png only C: is
  // shared, so the two remaining base parts give two "..": ..\..\Other\a.png.
  struct Case {
    std::string_view path, base, expected;
  } cases[] = {
      {"C:\\Proj\\Src\\img\\a.png", "C:\\Proj\\Src", "img\\a.png"},
      {"C:/Proj/Src/img/a.png", "C:\\Proj\\Src\\", "img\\a.png"},
      {"C:\\Other\\a.png", "C:\\Proj\\Src", "..\\..\\Other\\a.png"},
      {"img\\a.png", "C:\\Proj\\Src", "img\\a.png"},
      {"C:\\Proj\\a.png", "Src", "C:\\Proj\\a.png"},
      {"D:\\a.png", "C:\\Proj\\Src", "D:\\a.png"},
      {"c:\\Proj\\a.png", "C:\\Proj", "c:\\Proj\\a.png"},
      {"C:\\proj\\a.png", "C:\\Proj", "..\\proj\\a.png"},
      {"C:\\Proj", "C:\\Proj\\Src\\Deep", "..\\.."},
      {"C:\\Proj\\Src", "C:\\Proj\\Src", ""},
      {"img\\a.png", "docs", "..\\img\\a.png"},
      {"img\\a.png", ".", "img\\a.png"},
      {"img\\a.png", "..\\x", "img\\a.png"},
      {"\\\\server\\share\\img\\a.png", "\\\\server\\share\\doc", "..\\img\\a.png"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(relative_path(c.path, c.base), c.expected) << c.path << " from " << c.base;
}

} // namespace
} // namespace kestrine::xmldoc::utils
