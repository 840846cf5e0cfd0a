/*
 * Registers two stateless helpers, one writing the product name and one turning a target path into
 * a link from the page being rendered. The page's folder comes from the data's root, so a template
 * passes just the target.
 */
#include "quillstone/render/template_helpers.h"

#include <string>

#include "quillstone/docgen/output_paths.h"

namespace quillstone::render {
namespace {

using template_handlebars::HelperCall;
using template_handlebars::Json;

std::string param_text(const Json *value) {
  // A null target becomes the empty path; other non-text values use their JSON form, so the number
  // 3 becomes "3".
  if (!value || value->is_null())
    return "";
  if (value->is_string())
    return value->get<std::string>();
  return value->dump();
}

// The folder part of a page path ("" for a bare file name).
std::string_view parent_of(std::string_view path) {
  // Accepts both separators: "api/units/Foo.html" gives "api/units".
  size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

} // namespace

void add_shared_helpers(template_handlebars::Environment &env) {
  env.add_helper("generator", [](const HelperCall &) -> kestrine::Result<std::string> {
    return std::string(kGeneratorName);
  });
  env.add_helper("relative_path", [](const HelperCall &call) -> kestrine::Result<std::string> {
    auto target = call.param(0, "path");
    if (!target)
      return std::unexpected(target.error());
    auto page = call.root_value("rel_path");
    if (!page)
      return std::unexpected(page.error());
    // Catches an absent value as well as a wrong kind, before the text is read below.
    if (!*page || !(*page)->is_string())
      return kestrine::fail("variable 'rel_path' is not a text");
    std::string page_path = (*page)->get<std::string>();
    std::string relative = docgen::utils::relative_path(param_text(*target), parent_of(page_path));
    return docgen::utils::to_url_path(relative);
  });
}

} // namespace quillstone::render
