// The documentation sections of one documented item: its comment's top-level elements
// sorted into summary, remarks, parameters, result, value, exceptions, examples and
// see-also entries, matched with the item's real parameters and types, each section's
// content made rich text (xmldoc_content.h).
//
//   item: Draw(Canvas: TCanvas), comment "<summary>Draws.</summary><param name="Canvas">
//         Target.</param><param name="Other">X</param>"
//   doc_sections(item) -> summary [paragraph "Draws."], parameters [{Canvas, TCanvas,
//                          [paragraph "Target."]}]      (the unmatched param is dropped)
//
// Element names and parameter names compare exactly. A comment with characters XML
// does not allow has them replaced by U+FFFD and is reported once, as a warning.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kestrine/analysis/symbol_metadata.h"
#include "support/error.h"
#include "quillstone/content/doc_content.h"
#include "xml_tree/element.h"

namespace quillstone::transform::delphi {

inline constexpr std::string_view kLogTarget = "quillstone::transform::delphi";

/// The sections of `item`'s documentation; fails only with the XML reader's error when
/// the comment does not parse.
kestrine::Result<render::DocContent> doc_sections(const kestrine::analysis::ItemMetadata &item);

/// One record per parameter, in order; each takes the first remaining `param` element of
/// its name out of `elements` (those left over are the caller's to drop).
std::vector<render::ParameterDoc>
parameter_docs(const std::vector<kestrine::analysis::ParameterMetadata> &params,
               std::vector<const xml_tree::Element *> &elements);
/// The same for type parameter names and `typeparam` elements.
std::vector<render::TypeParameterDoc>
type_parameter_docs(const std::optional<std::vector<std::string>> &names,
                    std::vector<const xml_tree::Element *> &elements);

/// By the first of the attributes cref (with data-cref: the written text and the
/// resolved ID), href (safe addresses only), xref and langword; none without any.
std::optional<render::LinkTarget> link_target(const xml_tree::Element &element);

/// The uid a metadata link gives a reference: its ID, none for the "!" ID of an element
/// that did not resolve.
std::optional<std::string> documented_uid(std::string_view id);

/// A metadata type as an API type reference; a plain name has no uid.
api::TypeRef type_ref(const kestrine::analysis::MetadataType &type);
api::TypeRef type_ref(const kestrine::analysis::MetadataTypeRef &type);
/// "TDictionary<string,Integer>": the name before its "<", then the arguments' displays.
std::string type_display(const kestrine::analysis::MetadataType &type);

} // namespace quillstone::transform::delphi
