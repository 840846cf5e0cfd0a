/*
 * Tables of inputs and exact expected strings pin how output paths become relative paths and URL
 * text.
 */
#include "quillstone/docgen/output_paths.h"

#include <gtest/gtest.h>

namespace quillstone::docgen::utils {
namespace {

// Both separators split a path: docs\a\b.html and docs/c share docs, so one step up from c gives
// ../a/b.html.
TEST(OutputPaths, RelativePath) {
  struct Case {
    std::string_view path, base, expected;
  } cases[] = {
      {"docs/a/b.html", "docs/c", "../a/b.html"},
      {"a.html", "", "a.html"},
      {"x", "..", "x"},
      {"docs/a.html", "docs", "a.html"},
      {"docs", "docs/a/b", "../.."},
      {"docs\\a\\b.html", "docs/c", "../a/b.html"},
      {"/abs/a.html", "rel", "/abs/a.html"},
      {"a/b", "a/b", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(relative_path(c.path, c.base), c.expected) << c.path << " from " << c.base;
}

// A trailing backslash survives as a slash, while a trailing slash is dropped unless it is the
// whole path.
TEST(OutputPaths, UrlPath) {
  struct Case {
    std::string_view path, expected;
  } cases[] = {
      {"..\\a\\b", "../a/b"}, {"a\\b\\", "a/b/"}, {"", ""}, {"/", "/"},
      {"/x/y", "/x/y"},       {"a/b/", "a/b"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(to_url_path(c.path), c.expected) << c.path;
}

} // namespace
} // namespace quillstone::docgen::utils
