/*
 * Checks the text that format_error_report builds from an error and its causes: a message alone
 * stays bare, a single cause is indented by four spaces, and several causes are numbered from 0 in
 * the order they were attached.
 */
#include "quillstone/cli/error_report.h"

#include <gtest/gtest.h>

namespace quillstone::cli {
namespace {

using kestrine::Error;

TEST(ErrorReport, Layouts) {
  EXPECT_EQ(format_error_report(Error("plain")), "plain");
  EXPECT_EQ(format_error_report(Error("Failed to load manifest file `/a.qsproj`")
                                    .caused_by(Error("missing field `Title`"))),
            "Failed to load manifest file `/a.qsproj`\n\nCaused by:\n    missing field `Title`");
  EXPECT_EQ(format_error_report(Error("Failed to initialize transform engine")
                                    .caused_by(Error("first cause"))
                                    .caused_by(Error("second cause"))),
            "Failed to initialize transform engine\n\nCaused by:\n"
            "    0: first cause\n    1: second cause");
}

TEST(ErrorReport, MultiLineMessagesKeepTheirIndentation) {
  EXPECT_EQ(format_error_report(Error("top").caused_by(Error("line one\nline two"))),
            "top\n\nCaused by:\n    line one\n    line two");
  // Eleven causes take the index to two digits. It is right-aligned, so 9 has four spaces before
  // it and 10 has three, and `more` gets seven to line up with `ten`.
  Error e = Error("top");
  for (int i = 0; i < 11; ++i)
    e = std::move(e).caused_by(Error(i == 10 ? "ten\nmore" : "c"));
  std::string report = format_error_report(e);
  EXPECT_NE(report.find("\n    9: c\n   10: ten\n       more"), std::string::npos) << report;
}

} // namespace
} // namespace quillstone::cli
