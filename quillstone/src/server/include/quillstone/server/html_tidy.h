// The clean-up of the documentation editor's HTML before it becomes a comment: HTML
// Tidy turns the page (or one member's summary) into XHTML, `replace_summary` puts a new
// summary in front of what an existing comment holds besides its summary, and the
// formatter's options for `///` comments.
//
//   HtmlTidy tidy = *HtmlTidy::create();
//   tidy.clean({.drop_empty_paras = false}, "<p>Draws <b>it</b>")
//     -> "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html>...<p>Draws <b>it</b></p>..."
//   replace_summary("<summary>Old</summary>\n<param name=\"X\">x</param>",
//   "<summary>New</summary>")
//     -> "<summary>New</summary>\n<param name=\"X\">x</param>"
//
// One `HtmlTidy` belongs to one thread at a time; its option values last from one
// clean-up to the next.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/error.h"
#include "kestrine/xmldoc/formatter_options.h"

struct _TidyDoc;

namespace quillstone::server {

enum class TidyNewline : uint8_t { Lf, CrLf, Cr };

/// The options of one clean-up; an absent option keeps the document's current value.
struct TidyCleanOptions {
  std::optional<TidyNewline> newline{};
  std::optional<bool> coerce_endtags{};
  std::optional<bool> drop_empty_paras{};
  std::optional<bool> drop_empty_elements{};
  std::optional<bool> enclose_text{};
  std::optional<bool> literal_attributes{};
};

class HtmlTidy {
public:
  /// A Tidy document with the fixed options: XML output, forced output, UTF-8 without a
  /// byte-order mark, no doctype, an XML declaration, numeric entities, no wrapping.
  /// Error: "tidy error with code <status>" when the diagnostics buffer cannot be attached.
  static kestrine::Result<HtmlTidy> create();
  HtmlTidy(HtmlTidy &&other) noexcept;
  HtmlTidy &operator=(HtmlTidy &&other) noexcept;
  HtmlTidy(const HtmlTidy &) = delete;
  HtmlTidy &operator=(const HtmlTidy &) = delete;
  ~HtmlTidy();

  /// Cleans `html` (UTF-8; must hold no NUL) into XHTML. Errors: "tidy error with code
  /// <status>" caused by what Tidy reported of this document (its diagnostics, one per
  /// line), or the UTF-8 error of the output.
  kestrine::Result<std::string> clean(const TidyCleanOptions &options, std::string_view html);

  /// What Tidy reported during the last clean-up (warnings and errors, one per line).
  std::string diagnostics() const;

private:
  struct Buffer;
  HtmlTidy() = default;
  /// Frees the diagnostics buffer, then the document.
  void release();
  const _TidyDoc *doc_ = nullptr;
  Buffer *errors_ = nullptr;
};

/// The new summary (left out when blank) followed by everything of `existing` except
/// its `summary` elements, `<summary/>` included, in their order and byte for byte. Error:
/// the XML reader's, for an existing comment that is not well-formed.
kestrine::Result<std::string> replace_summary(std::optional<std::string_view> existing,
                                              std::string_view summary);

/// The formatter options of documentation comments: the 36-tag table, two-space indent,
/// CR LF, no line-length limit, a final line ending.
kestrine::xmldoc::FormatterOptions doc_comment_formatter_options();

} // namespace quillstone::server
