// The pages of a build as both themes' workers take them: what a page documents and the
// file it goes to. The producers walk the table of contents and make one job per page
// file; the editor's preview builds the target of one symbol the same way.
//
//   PageJob{"TShape Class", "Acme.Geometry.Shapes.TShape", "Acme.Geometry.Shapes.TShape.html",
//           {PageTarget::Kind::Symbol, id, sym}}
//   page_options_word(project)   // the metadata bits the project's Show... options keep
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kestrine/types/ids.h"
#include "quillstone/manifest/doc_project.h"

namespace quillstone::render {

/// What a page documents.
struct PageTarget {
  enum class Kind : uint8_t { Index, Package, Unit, Symbol };
  Kind kind = Kind::Index;
  uint32_t id = 0;                           ///< Package, Unit: their id
  std::optional<kestrine::types::SymId> sym; ///< Package, Unit, Symbol: the symbol documented
};

/// One page to render.
struct PageJob {
  std::string title; ///< for reports: "TShape Class", "AcmeCore Package"
  std::string uid;   ///< the TOC node's id; names the page in error texts
  std::string path;  ///< relative to the output folder
  PageTarget target;
  /// The key of the TOC script the page shows: "toc-packages" for the index and package
  /// pages, the unit's (`unit_toc_key`) for a unit and every page below it.
  std::optional<std::string> toc_key;
};

/// The project's visibility options and its ShowPropertyAccessors setting as the metadata
/// builder's word.
uint16_t page_options_word(const manifest::DocProject &project);

} // namespace quillstone::render
