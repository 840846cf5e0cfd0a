/*
 * Turns the JSON parameters of the editor requests into typed records, and their results back into
 * JSON. Most readers describe a record as a list of fields, each tying a key to a member, a
 * presence and a reader for the value, and leave the walk over the object to shared helpers.
 * Readers nest, so a scope or a format is read by its own function inside the request's record. A
 * failed read returns an error in place of a record. The writers are overloads of one name that
 * call each other for nested values and lists.
 */
#include "quillstone/server/editor_records.h"

#include <array>

#include <fmt/format.h>

#include "support/record_errors.h"

namespace quillstone::server {

using namespace kestrine::server::json_read;
using kestrine::server::read_text_document_identifier;
using kestrine::server::read_versioned_text_document_identifier;

namespace {

constexpr std::array<std::string_view, 2> kLayoutNames{"compact", "normal"};
constexpr std::array<std::string_view, 2> kLineEndingNames{"lf", "crLf"};
// The position of a name here is cast to `DocEditorMode::Kind`, so the order must follow that
// enumeration. The size of the array is also the bound for modes sent as numbers.
constexpr std::array<std::string_view, 2> kModeNames{"preview", "design"};

ReadResult<DocEditorLayout> read_layout(const json &v) {
  return enumerator<DocEditorLayout>(v, kLayoutNames, "`compact` or `normal`");
}

ReadResult<DocCommentLineEnding> read_line_ending(const json &v) {
  return enumerator<DocCommentLineEnding>(v, kLineEndingNames, "`lf` or `crLf`");
}

// Takes the object around the mode, not the mode's own value, because `contentEditable` sits
// beside `mode` in that same object. The mode may be a name or its index in `kModeNames`.
ReadResult<DocEditorMode> read_mode(const json &object) {
  auto mode = object.find("mode");
  if (mode == object.end())
    return std::unexpected(kestrine::record_errors::missing_field("mode"));
  DocEditorMode r;
  if (mode->is_string()) {
    auto i = variant(*mode, kModeNames, "`preview` or `design`");
    if (!i)
      return std::unexpected(std::move(i.error()));
    r.kind = static_cast<DocEditorMode::Kind>(*i);
  } else if (mode->is_number_unsigned() ||
             (mode->is_number_integer() && mode->get<int64_t>() >= 0)) {
    // With two names, 0 selects `preview`, 1 selects `design`, and 2 is rejected before the cast
    // could produce a value outside the enumeration. A negative number does not get this far; it
    // ends in the type error below.
    uint64_t index = mode->get<uint64_t>();
    if (index >= kModeNames.size())
      return std::unexpected(kestrine::record_errors::invalid_value(
          fmt::format("integer `{}`", index), "variant index 0 <= i < 2"));
    r.kind = static_cast<DocEditorMode::Kind>(index);
  } else {
    // Reached by null, booleans, fractions, negative integers, arrays and objects.
    return std::unexpected(invalid_type(*mode, "variant identifier"));
  }
  // `contentEditable` is looked at only in design mode. With `preview` it is ignored, even if its
  // type is wrong; in design mode a missing key leaves the member at its initial value.
  if (r.kind == DocEditorMode::Kind::Design) {
    if (auto editable = object.find("contentEditable"); editable != object.end()) {
      auto b = flag(*editable);
      if (!b)
        return std::unexpected(std::move(b.error()));
      r.content_editable = *b;
    }
  }
  return r;
}

} // namespace

// The record cannot be built without a URL, so it starts with a placeholder that the required
// `textDocument` field replaces. The other readers of a document use the same device.
ReadResult<DocumentStructureParams> read_document_structure_params(const json &v) {
  return read_record(v, "DocumentStructureParams", DocumentStructureParams{{placeholder_url()}},
                     [](DocumentStructureParams &r) {
                       return std::vector<Field>{field("textDocument", Presence::Required,
                                                       r.text_document,
                                                       read_text_document_identifier)};
                     });
}

ReadResult<DocCommentFoldingRangeParams> read_doc_comment_folding_range_params(const json &v) {
  return read_record(
      v, "DocCommentFoldingRangeParams", DocCommentFoldingRangeParams{{placeholder_url()}},
      [](DocCommentFoldingRangeParams &r) {
        return std::vector<Field>{field("textDocument", Presence::Required, r.text_document,
                                        read_text_document_identifier)};
      });
}

ReadResult<ResolveElementParams> read_resolve_element_params(const json &v) {
  return read_record(v, "ResolveElementParams", ResolveElementParams{{placeholder_url()}, {}},
                     [](ResolveElementParams &r) {
                       return std::vector<Field>{
                           field("textDocument", Presence::Required, r.text_document,
                                 read_text_document_identifier),
                           field("elementId", Presence::Required, r.element_id, text)};
                     });
}

// Works in two passes, because the mode is spread over keys of this same object and does not fit
// the pattern of one field with one reader.
ReadResult<LoadDocumentationParams> read_load_documentation_params(const json &v) {
  LoadDocumentationParams r{{placeholder_url()}, {}, DocEditorLayout::Normal, {}, {}};
  // The fields are bound to members of `r`, so `r` has to stay in place until `read_struct` has
  // filled them.
  std::vector<Field> fields{
      field("textDocument", Presence::Required, r.text_document, read_text_document_identifier),
      field("elementId", Presence::Required, r.element_id, text),
      field("layout", Presence::Required, r.layout, read_layout),
      field("outputPath", Presence::Required, r.output_path, path_text)};
  // `read_struct` returns the error, if there is one, so a value here means failure. Running it
  // first with `ObjectOnly` also makes sure that `read_mode` looks up its keys in an object.
  if (auto err = read_struct(v, "LoadDocumentationParams", fields, Forms::ObjectOnly))
    return std::unexpected(std::move(*err));
  auto mode = read_mode(v);
  if (!mode)
    return std::unexpected(std::move(mode.error()));
  r.mode = *mode;
  return r;
}

// `maxWidth` must be sent, while `lineEnding` may be left out and then keeps the value a fresh
// `DocCommentFormat` has.
ReadResult<DocCommentFormat> read_doc_comment_format(const json &v) {
  return read_record(v, "DocCommentFormat", DocCommentFormat{}, [](DocCommentFormat &r) {
    return std::vector<Field>{
        field("maxWidth", Presence::Required, r.max_width, usize),
        field("lineEnding", Presence::Default, r.line_ending, read_line_ending)};
  });
}

ReadResult<SaveDocumentationParams> read_save_documentation_params(const json &v) {
  // These are starting values only. The `false` matters when `isSummary` is left out; the URL and
  // the version 0 are replaced by the required `textDocument`.
  SaveDocumentationParams init{{placeholder_url(), 0}, {}, {}, false, {}};
  return read_record(v, "SaveDocumentationParams", std::move(init), [](SaveDocumentationParams &r) {
    return std::vector<Field>{
        field("textDocument", Presence::Required, r.text_document,
              read_versioned_text_document_identifier),
        field("elementId", Presence::Required, r.element_id, text),
        field("html", Presence::Required, r.html, text),
        field("isSummary", Presence::Default, r.is_summary, flag),
        field("format", Presence::Required, r.format, read_doc_comment_format)};
  });
}

// The JSON carries no tag saying which kind of scope it is, so the forms are tried in turn and the
// first that reads cleanly wins. Projects come first, so a value that reads as a project scope is
// never tried as documents.
ReadResult<Scope> read_scope(const json &v) {
  std::vector<kestrine::server::protocol::ProjectIdentifier> projects;
  std::vector<Field> project_fields{
      field("projects", Presence::Required, projects, [](const json &j) {
        return list(j, kestrine::server::protocol::read_project_identifier);
      })};
  // No error means success, hence the negation. The error itself is dropped, since failing here
  // only means that the other form is tried: `{"documents": [...]}` lacks `projects`, falls
  // through and is read below.
  if (!read_struct(v, "Project", project_fields, Forms::ObjectOnly))
    return Scope(std::move(projects));
  std::vector<TextDocumentIdentifier> documents;
  std::vector<Field> document_fields{
      field("documents", Presence::Required, documents,
            [](const json &j) { return list(j, read_text_document_identifier); })};
  if (!read_struct(v, "Document", document_fields, Forms::ObjectOnly))
    return Scope(std::move(documents));
  // Both forms have failed by now, and the message names neither cause, so a misspelled key and a
  // bad entry inside a list give the same text.
  return std::unexpected(std::string("data did not match any variant of untagged enum Scope"));
}

ReadResult<CheckDocParams> read_check_doc_params(const json &v) {
  return read_record(v, "CheckDocParams", CheckDocParams{}, [](CheckDocParams &r) {
    return std::vector<Field>{field("scope", Presence::Required, r.scope, read_scope)};
  });
}

ReadResult<FormatDocParams> read_format_doc_params(const json &v) {
  return read_record(v, "FormatDocParams", FormatDocParams{}, [](FormatDocParams &r) {
    return std::vector<Field>{
        field("scope", Presence::Required, r.scope, read_scope),
        field("format", Presence::Required, r.format, read_doc_comment_format)};
  });
}

// `detail`, `elementId`, `cref` and `tags` are left out when unset, and the remaining scalar keys
// are always present. Clients therefore have to test for the key and not for null.
json write(const StructureNode &node) {
  json out = json::object();
  out["name"] = node.name;
  out["kind"] = node.kind;
  out["visibility"] = node.visibility;
  if (node.detail)
    out["detail"] = *node.detail;
  out["location"] = node.location.serialize();
  if (node.element_id)
    out["elementId"] = *node.element_id;
  if (node.cref)
    out["cref"] = *node.cref;
  out["isOverload"] = node.is_overload;
  if (node.tags)
    out["tags"] = *node.tags;
  // Recurses through the list overload, which calls back here for each child, so the output nests
  // as deeply as the tree. A leaf has no `children` key at all.
  if (!node.children.empty())
    out["children"] = write(node.children);
  return out;
}

json write(const std::vector<StructureNode> &nodes) {
  // Starting from an explicit array makes an empty list come out as `[]`; a default-constructed
  // value would be null.
  json out = json::array();
  for (const auto &n : nodes)
    out.push_back(write(n));
  return out;
}

json write(const ElementInfo &info) {
  json out = json::object();
  out["elementId"] = info.element_id;
  out["location"] = info.location.serialize();
  return out;
}

json write(const EnclosingElementResponse &response) {
  json out = json::object();
  // Unlike the optional keys of a structure node, `element` is always present and is null when
  // there is no element, next to a range that is written either way.
  out["element"] = response.element ? write(*response.element) : json(nullptr);
  out["range"] = kestrine::server::write(response.range);
  return out;
}

json write(const DocumentDiagnostic &document) {
  json out = json::object();
  json identifier = json::object();
  identifier["uri"] = document.text_document.uri.href();
  out["textDocument"] = std::move(identifier);
  // Set before the loop so that the key holds an array even if there is nothing to append.
  out["diagnostics"] = json::array();
  for (const auto &d : document.diagnostics) {
    json diagnostic = json::object();
    diagnostic["range"] = kestrine::server::write(d.range);
    diagnostic["message"] = d.message;
    out["diagnostics"].push_back(std::move(diagnostic));
  }
  return out;
}

json write(const std::vector<DocumentDiagnostic> &documents) {
  json out = json::array();
  for (const auto &d : documents)
    out.push_back(write(d));
  return out;
}

} // namespace quillstone::server
