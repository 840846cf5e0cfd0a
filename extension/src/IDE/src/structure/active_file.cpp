/*
 * Finds the tree node for the file open in the editor and selects it. The first project whose name
 * matches, ignoring case, settles the search: its file node if it has one, else the project
 * itself.
 */
#include "quillstone/structure/active_file.h"

#include "support/ascii.h"

namespace quillstone::structure {

TStructureNode *ActiveFileElement(ITreeDataProvider<TStructureNode> &provider,
                                  const TActiveFileInfo &info) {
  int count = provider.GetChildCount(nullptr);
  for (int i = 0; i < count; ++i) {
    TStructureNode *element = provider.GetChild(nullptr, i);
    if (element->NodeKind() != TNodeKind::nkProject)
      continue;
    auto *project = static_cast<TProjectNode *>(element);
    if (!kestrine::ascii_iequals(project->FileName, info.ProjectFileName))
      continue;
    if (TFileNode *unit = project->FindFileNode(info.EditorFileName))
      return unit;
    return project;
  }
  // No project matches, so RevealActiveFile leaves the selection alone.
  return nullptr;
}

void RevealActiveFile(TTreeController<TStructureNode> &controller, const TActiveFileInfo &info) {
  if (TStructureNode *element = ActiveFileElement(*controller.DataProvider(), info))
    controller.Reveal(element, roSelect | roFocus);
}

} // namespace quillstone::structure
