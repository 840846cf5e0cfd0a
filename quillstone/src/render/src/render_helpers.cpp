#include "quillstone/render/render_helpers.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "quillstone/docgen/output_paths.h"
#include "quillstone/render/model_json.h"

namespace quillstone::render {
namespace {

using template_handlebars::HelperCall;
using template_handlebars::Json;

std::string param_text(const Json* value) {
  if (!value || value->is_null())
    return "";
  if (value->is_string())
    return value->get<std::string>();
  return value->dump();
}

// The folder part of a page path ("" for a bare file name).
std::string_view parent_of(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::string optional_debug(const std::optional<std::string>& text) {
  return text ? fmt::format("Some({:?})", *text) : "None";
}

} // namespace

void add_shared_helpers(template_handlebars::Environment& env) {
  env.add_helper("generator", [](const HelperCall&) -> kestrine::Result<std::string> {
    return std::string(kGeneratorName);
  });
  env.add_helper("relative_path", [](const HelperCall& call) -> kestrine::Result<std::string> {
    auto target = call.param(0, "path");
    if (!target)
      return std::unexpected(target.error());
    auto page = call.root_value("rel_path");
    if (!page)
      return std::unexpected(page.error());
    if (!*page || !(*page)->is_string())
      return kestrine::fail("variable 'rel_path' is not a text");
    std::string page_path = (*page)->get<std::string>();
    std::string relative = docgen::utils::relative_path(param_text(*target), parent_of(page_path));
    return docgen::utils::to_url_path(relative);
  });
}

std::string debug_text(const PageContext& context) {
  std::string site = "None";
  if (context.site) {
    std::string footer = "None";
    if (context.site->footer)
      footer = fmt::format("Some(FooterOptions {{ class: {:?}, html: {:?} }})", context.site->footer->css_class,
                           context.site->footer->html);
    site = fmt::format("Site {{ title: {:?}, url: {}, footer: {} }}", context.site->title,
                       optional_debug(context.site->url), footer);
  }
  std::string page = context.page ? "Page " + json_of(*context.page).dump(-1, ' ', false, Json::error_handler_t::replace)
                                  : "None";
  return fmt::format("PageContext {{ page: {}, toc_path: {}, toc_key: {}, search_index_path: {}, site: {} }}", page,
                     optional_debug(context.toc_path), optional_debug(context.toc_key),
                     optional_debug(context.search_index_path), site);
}

kestrine::Error with_render_page_context(kestrine::Error cause, std::string_view name, const PageContext& context) {
  return kestrine::Error(fmt::format("Failed to render page '{}' to html.\n{}", name, debug_text(context)))
      .caused_by(std::move(cause));
}

} // namespace quillstone::render
