// What the documentation explorer decides without its window: the page an element of the
// structure tree stands for, the element a page link names, the file the user edits, the
// place of an element that survives a new tree, and the window's place in LastRun.ini.
//
//   auto info = ElementInfoOf(unit, provider);        // loads the unit's declarations first
//   TStructureNode *target = FindLinkTarget(selected, "M:Spring.TNullable.HasValue");
//   auto place = ReadExplorerPlacement(TLocations::LastRunFile());
//
// Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "corvane/form_placement.h"
#include "fennick/host/host.h"
#include "quillstone/doc_provider.h"
#include "quillstone/doc_editor_presenter.h"
#include "quillstone/structure/active_file.h"
#include "quillstone/structure/structure_tree.h"

namespace quillstone::explorer {

using editor::TDocElementInfo;
using structure::ITreeDataProvider;
using structure::TStructureNode;

/// The INI section of the explorer window's place.
inline constexpr std::string_view kExplorerSection = "TfrmDocExplorer";

/// The page of `node`: a project by its main source (version 0, the file's stem, a zero
/// range), a unit by its file once its declarations are loaded through `provider`, a
/// declaration by its id and location. None for null and for any other node.
std::optional<TDocElementInfo> ElementInfoOf(TStructureNode *node,
                                             ITreeDataProvider<TStructureNode> &provider);

/// The identifier of a page link: the text after its first ":", or all of it.
std::string_view LinkIdentifier(std::string_view link);

/// The element the link names, seen from `selected`: a declaration (or the unit itself) of
/// the unit that holds `selected`, else that unit's project when its stem equals the
/// identifier (case ignored); from a project, its unit of that name. Null otherwise.
TStructureNode *FindLinkTarget(TStructureNode *selected, std::string_view link);

/// The file the user edits: the top edit view's file with the first project of the group
/// that lists it (file names compared without ASCII case), else the active project with no
/// editor file. All empty when no group is open.
structure::TActiveFileInfo ActiveFileInfoOf(fennick::host::Host &host);

/// Where an element stands in the tree, by names that a tree built anew still has.
struct TElementPath {
  std::string Project; ///< the project's file name; empty: none
  std::string File;    ///< the unit's file name; empty: the project itself
  std::string Id;      ///< the declaration's element id; empty: the unit itself
};

/// The path of `node`; empty for null and for nodes outside a project.
TElementPath PathOf(TStructureNode *node);
/// The element at `path` in `provider`'s tree, loading the unit when a declaration is
/// asked for; the nearest existing ancestor when the rest is gone or cannot be loaded; null
/// when the project is gone.
TStructureNode *FindByPath(ITreeDataProvider<TStructureNode> &provider, const TElementPath &path);

/// The provider of a window whose server has stopped: every request fails at once with
/// "The Quillstone server is not running.", so nothing reaches a client that is gone.
std::shared_ptr<IDocProvider> NoServerDocProvider();

/// The window's place from the section "TfrmDocExplorer" of `ini_path`; none when the file
/// or the section does not exist. `EInOutError` when the file cannot be read.
std::optional<corvane::forms::TFormPlacement> ReadExplorerPlacement(const std::string &ini_path);
/// Writes the place into that section, creating the file's folder when needed and keeping
/// the file's other sections; the file is replaced whole or left as it was. `EInOutError`
/// on failure.
void WriteExplorerPlacement(const std::string &ini_path,
                            const corvane::forms::TFormPlacement &placement);

} // namespace quillstone::explorer
