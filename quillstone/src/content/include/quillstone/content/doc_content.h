// The documentation of one API member as the learn theme's pages show it: summary,
// remarks, parameters, result, exceptions, examples, see-also entries and markers, each
// section a list of rich-text blocks (rich_content.h).
//
//   DocContent doc;
//   doc.summary = DocSection{{paragraph("Draws the shape.")}};
//   doc.parameters.push_back({.name = "Canvas", .type = api::TypeRef{.name = "TCanvas"}});
//   -> {"summary": {"content": [...]}, "parameters": [{"name": "Canvas",
//       "type": {"name": "TCanvas", "uid": null, "url": null}}]}
//
// The type references of parameters, results and values are those of the API model.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "quillstone/content/rich_content.h"

namespace quillstone::api {

/// A reference to a type in a declaration or relation.
struct TypeRef {
  std::string name;
  std::optional<std::string> uid; ///< documentation ID of the type when it is documented
  std::optional<std::string> url; ///< its page, when known
  std::vector<TypeRef> type_args; ///< generic type arguments, in order
};

} // namespace quillstone::api

namespace quillstone::render {

/// One section: its blocks (an empty section is written as an empty map).
struct DocSection {
  Blocks content;
};

struct TypeParameterDoc {
  std::string name;
  DocSection section;
};
struct ParameterDoc {
  std::string name;
  std::optional<api::TypeRef> type;
  std::optional<std::string> modifier;      ///< "const", "var" or "out"
  std::optional<std::string> default_value; ///< as declared
  DocSection section;
};
struct ReturnsDoc {
  std::optional<api::TypeRef> type;
  DocSection section;
};
struct ValueDoc {
  std::optional<api::TypeRef> type;
  DocSection section;
};
struct ExceptionDoc {
  std::optional<LinkTarget> type;
  DocSection section;
};
struct ExampleDoc {
  DocSection section;
};
struct SeeAlsoDoc {
  std::optional<LinkTarget> target;
  DocSection section;
};

/// The documentation of one member; also called the member's documentation sections.
struct DocContent {
  std::optional<DocSection> summary;
  std::optional<DocSection> remarks;
  std::vector<TypeParameterDoc> type_parameters;
  std::vector<ParameterDoc> parameters;
  std::optional<ReturnsDoc> returns;
  std::optional<ValueDoc> value;
  std::vector<ExceptionDoc> exceptions;
  std::vector<ExampleDoc> examples;
  std::vector<SeeAlsoDoc> see_also;
  std::optional<DocSection> deprecated;
  std::optional<DocSection> experimental;
  bool exclude = false;
  std::optional<nlohmann::ordered_json> extra; ///< free-form
};
using DocSections = DocContent;

} // namespace quillstone::render
