// The topic transform: the metadata of one documented item made into the learn theme's
// page, whose content is an API reference. A page lists its members in groups, or, for
// an overloaded routine, one full record per overload:
//
//   SymbolMetadata of TShape (kind 5, doc id "T:Acme.Geometry.Shapes.TShape")
//   build_page(...)  -> Page{uid "Acme.Geometry.Shapes.TShape", slug "TShape",
//                            title "TShape Class", breadcrumb [API Reference, AcmeCore,
//                            Acme.Geometry.Shapes], outline [definition, remarks, ...]}
//
// A pure function of its inputs: no query, no file, no error. A comment that does not
// parse leaves its item without documentation; an overload without a slug is logged.
#pragma once

#include <string>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "kestrine/analysis/symbol_metadata.h"
#include "quillstone/content/api_model.h"
#include "quillstone/content/page.h"

namespace quillstone::transform::delphi {

/// Documentation ID (with its kind prefix) -> anchor of the member on its page: the
/// `slugs` table of the build's symbol URLs, read only.
using SlugMap = absl::flat_hash_map<std::string, std::string>;

/// The page of `metadata`.
render::Page build_page(kestrine::analysis::SymbolMetadata metadata, const SlugMap &slugs);

/// "Create(TComponent)", "Free", "Items[Integer]": the name with its type parameters, and
/// for a routine or property with parameters their types ("Void" when untyped).
std::string signature_title(const kestrine::analysis::ItemMetadata &item);

/// {id, title, "#" + id, no children}.
render::OutlineItem outline_item(std::string id, std::string title);

/// A metadata line ("Unit", "Package") linking to `link` by cref.
api::Meta meta_link(std::string label, const kestrine::analysis::MetadataRef &link);

/// One Delphi declaration for every kind above Unit; none for the index, packages and units.
std::vector<api::Declaration> declarations(const kestrine::analysis::ItemMetadata &item);

/// Base types outermost first, derived types by name, the rest as stored.
api::Relationships relationships(const kestrine::analysis::MetadataRelations &relations);

/// The full record of one overload; appends its outline item to `outline`.
api::MemberDetails overload_details(const kestrine::analysis::OverloadMetadata &overload,
                                    const SlugMap &slugs,
                                    std::vector<render::OutlineItem> &outline);

/// The row of one member in its group's table.
api::MemberSummary member_summary(const kestrine::analysis::MemberMetadata &member,
                                  const SlugMap &slugs);

} // namespace quillstone::transform::delphi
