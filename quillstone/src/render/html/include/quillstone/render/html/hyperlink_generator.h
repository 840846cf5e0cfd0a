// The links of classic-theme pages: a cross-reference that the build has a page for
// becomes a link to it, any other a span with a tooltip.
//
//   HtmlHyperlinkGenerator links(sym_urls);   // "T:Unit.TList{T}" -> "Unit.TList-1.html"
//   links.generate_hyperlink("0", "T:Unit.TList{T}", "", "")
//     -> <a href="Unit.TList-1.html" title="">Unit.TList&lt;T&gt;</a>
//   links.generate_hyperlink("0", "T:Other", "", "Tip")  -> <span title="Tip">Tip</span>
//
// Copies nothing: the URL table is shared read-only with the rest of the build.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "quillstone/docgen/toc_node.h"
#include "quillstone/xslt/transform_options.h"

namespace quillstone::render::html {

/// The log target of the generator's trace events.
inline constexpr std::string_view kHyperlinkLogTarget =
    "quillstone::render::html::hyperlink_generator";

class HtmlHyperlinkGenerator : public transform::HyperlinkGenerator {
public:
  explicit HtmlHyperlinkGenerator(std::shared_ptr<const docgen::SymUrls> urls)
      : urls_(std::move(urls)) {}

  std::string debug_text() const override;
  /// Never fails; `mode` is ignored.
  kestrine::Result<std::string> generate_hyperlink(std::string_view mode, std::string_view cref,
                                                   std::string_view display_name,
                                                   std::string_view title) const override;

private:
  std::shared_ptr<const docgen::SymUrls> urls_;
};

/// The text a link shows: the part after the first ":" with "|" -> ".", "{" -> "<",
/// "}" -> ">" and the entities of "<" and ">" decoded once.
std::string display_form(std::string_view text);

/// The display form of the first of `display_name`, `title` and `cref` whose text (the
/// name trimmed, the title's display form trimmed) is not blank.
std::string link_name(std::string_view cref, std::string_view display_name, std::string_view title);

} // namespace quillstone::render::html
