// Rendering Markdown to HTML with cmark-gfm (tables and strikethrough on), so tests can
// check that the Markdown we write renders as intended.
#pragma once

#include <string>
#include <string_view>

namespace kestrine::analysis::testing {

/// The HTML cmark-gfm renders for `markdown`, raw HTML kept (the writer emits `<u>`).
std::string markdown_to_html(std::string_view markdown);

} // namespace kestrine::analysis::testing
