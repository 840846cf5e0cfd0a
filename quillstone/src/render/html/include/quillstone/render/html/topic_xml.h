// The API XML topic document: one documented element (or the documentation's index)
// described as XML for the page stylesheet, written from its symbol metadata.
//
//   <topic>
//       <title>Acme<wbr />.Geometry<wbr />.Shapes<wbr />.TShape Class</title>
//   ...
//       <api name="TShape" fullName="Acme.Geometry.Shapes.TShape"
//       id="T:Acme.Geometry.Shapes.TShape" type="Class">
//   ...
//       <groups> <group name="Methods"> <member name="Area" type="method" ...> ...
//       <doc><summary>...</summary>...</doc>
//   </topic>
//
// Writing cannot fail. Summaries and documentation are inserted as markup: a fragment
// that is not well-formed makes a document the transform refuses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "kestrine/analysis/symbol_metadata.h"
#include "quillstone/render/html/xml_writer.h"

namespace quillstone::render::html {

/// What the metadata builder needs for one page, and the index page's title.
struct TopicBuilderContext {
  const kestrine::analysis::MetadataOptions &options; ///< its `extended` flag is page option bit 8
  kestrine::db::Database &db;                         ///< the worker's snapshot
  std::optional<std::string> title; ///< of the index page; "API Documentation" when none
};

/// The documentation's index page.
struct IndexSubject {};
/// What a topic document describes: the index page, or a package, unit or declared symbol.
using PageSubject = std::variant<IndexSubject, kestrine::types::SymId>;

/// The title of the index page when the builder context gives none.
inline constexpr std::string_view kDefaultIndexTitle = "API Documentation";

/// Builds the subject's metadata with `page_options` (the builder's options word) and
/// writes its topic document.
void write_topic_xml(XmlWriter &writer, const TopicBuilderContext &context,
                     const PageSubject &subject, uint16_t page_options);

/// The "topic" element of `metadata`; the inheritance sections only with page option bit 1.
void write_topic_body(XmlWriter &writer, const kestrine::analysis::SymbolMetadata &metadata,
                      uint16_t page_options);

/// A type: a "see" element (or the text of an unresolved cref) with its generic arguments
/// as text "<", "," and ">".
void write_type_ref(XmlWriter &writer, const kestrine::analysis::MetadataTypeRef &type);

/// The title escaped, with "<wbr />" before every "." and between a lower-case letter and
/// an upper-case one: "Classes.TStringList" -> "Classes<wbr />.TString<wbr />List".
std::string title_markup(std::string_view title);

/// "private", "protected", "public" or "published" for a visibility byte (0 strict
/// private .. 6 automated).
std::string_view visibility_name(uint8_t visibility);

} // namespace quillstone::render::html
