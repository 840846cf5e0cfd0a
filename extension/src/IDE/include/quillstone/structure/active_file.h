// Which element of the structure tree stands for the file the user edits.
//
//   RevealActiveFile(controller, {"/p/App.dproj", "/p/Main.pas"});   // selects and focuses Main
//
// Main thread only.
#pragma once

#include <string>

#include "quillstone/structure/tree_controller.h"

namespace quillstone::structure {

struct TActiveFileInfo {
  std::string ProjectFileName; ///< the project of the topmost editor's file, else the active one
  std::string EditorFileName;  ///< the topmost editor's file; empty when the project was taken
};

/// The unit of `info.EditorFileName` in the first root project whose file name equals
/// `info.ProjectFileName` (ASCII case ignored), or that project when it has no such unit;
/// null when no project matches.
TStructureNode *ActiveFileElement(ITreeDataProvider<TStructureNode> &provider,
                                  const TActiveFileInfo &info);

/// Reveals `ActiveFileElement` with select and focus; nothing when there is none.
void RevealActiveFile(TTreeController<TStructureNode> &controller, const TActiveFileInfo &info);

} // namespace quillstone::structure
