/*
 * Builds the error for a page that failed to render: a headline naming the page, then a one-line
 * dump of the context it was rendered with, and the original failure attached as the cause.
 */
#include "quillstone/render/render_helpers.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "quillstone/content/model_json.h"

namespace quillstone::render {
namespace {

using template_handlebars::Json;

// `{:?}` quotes and escapes the text, so an empty string shows as Some("") and stays distinct from
// None.
std::string optional_debug(const std::optional<std::string> &text) {
  return text ? fmt::format("Some({:?})", *text) : "None";
}

} // namespace

std::string debug_text(const PageContext &context) {
  std::string site = "None";
  if (context.site) {
    std::string footer = "None";
    if (context.site->footer)
      footer = fmt::format("Some(FooterOptions {{ class: {:?}, html: {:?} }})",
                           context.site->footer->css_class, context.site->footer->html);
    site = fmt::format("Site {{ title: {:?}, url: {}, footer: {} }}", context.site->title,
                       optional_debug(context.site->url), footer);
  }
  // `replace` puts U+FFFD where the text is not valid UTF-8; the default handler would throw here,
  // while the error is still being built. Indent -1 keeps the dump on one line.
  std::string page =
      context.page
          ? "Page " + json_of(*context.page).dump(-1, ' ', false, Json::error_handler_t::replace)
          : "None";
  return fmt::format(
      "PageContext {{ page: {}, toc_path: {}, toc_key: {}, search_index_path: {}, site: {} }}",
      page, optional_debug(context.toc_path), optional_debug(context.toc_key),
      optional_debug(context.search_index_path), site);
}

kestrine::Error with_render_page_context(kestrine::Error cause, std::string_view name,
                                         const PageContext &context) {
  return kestrine::Error(
             fmt::format("Failed to render page '{}' to html.\n{}", name, debug_text(context)))
      .caused_by(std::move(cause));
}

} // namespace quillstone::render
