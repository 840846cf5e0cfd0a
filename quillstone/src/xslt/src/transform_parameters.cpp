/*
 * Turns a caller's options into the named values the stylesheets read, and formats the text of a
 * parse error. Both functions depend only on their arguments.
 */
#include <fmt/format.h>

#include "support/path_join.h"
#include "quillstone/xslt/transform_engine.h"

namespace quillstone::transform {

std::vector<StylesheetParam> stylesheet_parameters(std::string_view base_path,
                                                   const TransformOptions &options) {
  // A missing text becomes an empty variant, which `run` does not pass on, unlike an empty string.
  auto text = [](const std::optional<std::string> &t) -> decltype(StylesheetParam::value) {
    if (t)
      return *t;
    return std::monostate{};
  };
  const TransformMode mode = options.mode;
  // Both design modes share one "design" value; `contentEditable` tells them apart.
  const bool design = mode == TransformMode::Design || mode == TransformMode::EditableDesign;
  std::vector<StylesheetParam> params = {
      {"configurationXml", kestrine::join_path(base_path, kConfigurationFileName)},
      {"isDocEditor", is_doc_editor(mode)},
      {"editorMode", std::string(design ? "design" : "preview")},
      {"compact", options.compact},
      {"contentEditable", mode == TransformMode::EditableDesign},
      {"showSyntaxDefinition", options.show_syntax_definition},
      {"headerScript", text(options.header_script)},
      {"header", text(options.header)},
      {"footer", text(options.footer)},
  };
  // The editor page resolves its relative links against the installation root.
  if (is_doc_editor(mode))
    params.push_back({"baseUri", kestrine::join_path(base_path, "")});
  return params;
}

// `reason` is expected to end with its own line break, so that `source_line` starts a new line.
// Column 5 gives four spaces and a caret below it; columns under 3 give no marker.
std::string parse_error_message(unsigned code, std::string_view reason,
                                std::string_view source_line, int column) {
  std::string marker;
  if (column >= 3)
    marker = std::string(static_cast<size_t>(column - 1), ' ') + "^";
  return fmt::format("Error 0x{:X}: {}{}\n{}", code, reason, source_line, marker);
}

} // namespace quillstone::transform
