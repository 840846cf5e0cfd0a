// The text of a `///` documentation comment.
//
// A declaration's documentation comment is its run of `///` lines. The text is the lines
// without their "///" prefix (or "/// " when every non-empty line has the space), joined
// by "\n":
//
//   doc_comment_text("/// a\n/// b")  == "a\nb"
//   doc_comment_text("/// a\n///b")   == " a\nb"
//   doc_comment_text("// a")          == std::nullopt  (and an error is logged)
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrine {

/// Log target of the event that a malformed comment produces.
inline constexpr std::string_view kDocCommentLogTarget = "kestrine_syntax::utils";

/// The comment's text; none, with one error event logged, when a line does not begin
/// with "///". Line ends are "\n" or "\r\n"; a final one starts no further line.
std::optional<std::string> doc_comment_text(std::string_view text);

} // namespace kestrine
