/*
 * Translates between nodes of the structure tree and what the window needs around them: element
 * info for the page, link targets, storable paths, the file active in the IDE, and the window's
 * placement in an ini file. The functions keep no state between calls, and the nodes they return
 * are plain pointers into the tree, valid only as long as it is. PathOf and FindByPath are a pair:
 * the first reduces a node to names that outlive the tree, the second looks those names up in
 * another one. A file's declarations are loaded through GetChildCount, which is why some functions
 * call it and ignore the count.
 */
#include "quillstone/explorer/explorer_logic.h"

#include <filesystem>

#include "corvane/exceptions.h"
#include "corvane/file_utils.h"
#include "corvane/ini_file.h"
#include "fennick/host/editor.h"
#include "fennick/host/projects.h"
#include "language_server_protocol/uri.h"
#include "support/ascii.h"

namespace quillstone::explorer {

using language_server_protocol::FilePathToUri;
using structure::TFileNode;
using structure::TNodeKind;
using structure::TProjectNode;
using structure::TSymbolNode;

namespace {

// The page of a file: its URI at version 0, its stem, a zero range.
TDocElementInfo FileElement(const std::string &file_name) {
  TDocElementInfo info;
  info.TextDocument.Uri = FilePathToUri(file_name);
  info.TextDocument.Version = 0;
  info.ElementId = structure::FileStem(file_name);
  info.Location.Uri = info.TextDocument.Uri;
  return info;
}

// Every request fails: there is no server to ask.
class TNoServerDocProvider final : public IDocProvider {
public:
  std::shared_ptr<ITask<std::vector<TDocumentStructureNode>>>
  GetStructure(const TTextDocumentIdentifier &, const TCancellationToken &) override {
    return Fail<std::vector<TDocumentStructureNode>>();
  }
  std::shared_ptr<ITask<TEnclosingElementResponse>>
  GetEnclosingElement(const TTextDocumentPositionParams &, const TCancellationToken &) override {
    return Fail<TEnclosingElementResponse>();
  }
  std::shared_ptr<ITask<>> LoadDocumentation(const TLoadDocumentationParams &,
                                             const TCancellationToken &) override {
    // The throw is in the task's body, as in Fail, so the caller receives a task and meets the
    // error there.
    return corvane::threading::TTask<>::Run(
        [] { throw corvane::EInvalidOpException(std::string(kNoServer)); });
  }
  std::shared_ptr<ITask<TWorkspaceEdit>> SaveDocumentation(const TSaveDocumentationParams &,
                                                           const TCancellationToken &) override {
    return Fail<TWorkspaceEdit>();
  }
  std::shared_ptr<ITask<std::optional<TSymbolLocation>>>
  ResolveElement(const TResolveElementParams &, const TCancellationToken &) override {
    return Fail<std::optional<TSymbolLocation>>();
  }
  std::shared_ptr<ITask<std::vector<TRange>>>
  GetDocCommentRanges(const TTextDocumentIdentifier &, const TCancellationToken &) override {
    return Fail<std::vector<TRange>>();
  }
  std::shared_ptr<ITask<std::vector<TDocumentDiagnostics>>>
  CheckDoc(const TScope &, const TCancellationToken &) override {
    return Fail<std::vector<TDocumentDiagnostics>>();
  }
  std::shared_ptr<ITask<TWorkspaceEdit>> FormatDoc(const TScope &, const TDocCommentFormat &,
                                                   const TCancellationToken &) override {
    return Fail<TWorkspaceEdit>();
  }

private:
  static constexpr std::string_view kNoServer = "The Quillstone server is not running.";
  // The lambda needs its explicit return type: a body that only throws would be deduced as void
  // and would not fit a task of T. Create does not run the task, so Start follows.
  template <class T> static std::shared_ptr<ITask<T>> Fail() {
    auto task = corvane::threading::TTask<T>::Create(
        []() -> T { throw corvane::EInvalidOpException(std::string(kNoServer)); });
    task->Start();
    return task;
  }
};

} // namespace

std::shared_ptr<IDocProvider> NoServerDocProvider() {
  return std::make_shared<TNoServerDocProvider>();
}

// An empty result means the node has no page: it is null or neither project, file nor symbol. For
// a file the call can throw, because loading its declarations can fail; the caller has to be ready
// for that.
std::optional<TDocElementInfo> ElementInfoOf(TStructureNode *node,
                                             ITreeDataProvider<TStructureNode> &provider) {
  if (!node)
    return std::nullopt;
  switch (node->NodeKind()) {
  // The page of a project is that of its main source, not of the project file.
  case TNodeKind::nkProject: return FileElement(static_cast<TProjectNode *>(node)->MainSource);
  case TNodeKind::nkFile: {
    // The page's links are looked up among the unit's declarations: load them first.
    provider.GetChildCount(node);
    return FileElement(static_cast<TFileNode *>(node)->FileName);
  }
  case TNodeKind::nkSymbol: {
    auto *symbol = static_cast<TSymbolNode *>(node);
    TDocElementInfo info;
    // A symbol outside any file leaves the document's URI unset but still carries its id and
    // location.
    if (TFileNode *file = symbol->ContainingFile())
      info.TextDocument.Uri = FilePathToUri(file->FileName);
    info.TextDocument.Version = 0;
    info.ElementId = symbol->ElementId;
    info.Location = symbol->Location;
    return info;
  }
  default: return std::nullopt;
  }
}

// Only the first colon splits: "T:Unit.Name" gives "Unit.Name" and "a:b:c" gives "b:c", while a
// link without a colon is the id itself. The result is a view into the link, whose text must
// outlive it.
std::string_view LinkIdentifier(std::string_view link) {
  size_t colon = link.find(':');
  return colon == std::string_view::npos ? link : link.substr(colon + 1);
}

// The search widens from the selection: first the declarations of the selected node's file, then
// the name of the project that contains it. A declaration therefore wins over a project of the
// same name. From a project node only its files are searched, by name.
TStructureNode *FindLinkTarget(TStructureNode *selected, std::string_view link) {
  if (!selected)
    return nullptr;
  std::string_view id = LinkIdentifier(link);
  if (TFileNode *file = selected->ContainingFile()) {
    if (TStructureNode *found = file->FindNodeById(id))
      return found;
    TProjectNode *project = file->ContainingProject();
    if (project && kestrine::ascii_iequals(structure::FileStem(project->FileName), id))
      return project;
    return nullptr;
  }
  if (selected->NodeKind() == TNodeKind::nkProject)
    return static_cast<TProjectNode *>(selected)->FindFileByName(id);
  return nullptr;
}

// Any of the IDE's services may be null, so each step is guarded. Without a project group the
// result stays as it was initialised.
structure::TActiveFileInfo ActiveFileInfoOf(fennick::host::Host &host) {
  structure::TActiveFileInfo info;
  fennick::host::ModuleServices *modules = host.module_services();
  fennick::host::ProjectGroup *group = modules ? modules->project_group() : nullptr;
  if (!group)
    return info;
  fennick::host::EditorServices *editors = host.editor_services();
  fennick::host::EditView *view = editors ? editors->top_view() : nullptr;
  fennick::host::SourceEditor *source = view ? view->source_editor() : nullptr;
  if (source) {
    std::string file = source->file_name();
    for (fennick::host::Project *project : group->projects()) {
      // Paths are compared without regard to ASCII case. The first project in group order that
      // lists the file wins, even if another one is active.
      bool lists_it = false;
      for (const std::string &module : project->module_files())
        lists_it = lists_it || kestrine::ascii_iequals(module, file);
      if (lists_it) {
        info.ProjectFileName = project->file_name();
        info.EditorFileName = file;
        return info;
      }
    }
  }
  // Reached when there is no source editor or no project lists its file. Only the project is
  // reported then, and EditorFileName is left unset.
  if (fennick::host::Project *active = group->active_project())
    info.ProjectFileName = active->file_name();
  return info;
}

// Filled from the outside in, so the empty fields tell the node's level: a file leaves Id empty. A
// node without a project gives an empty path, for which FindByPath returns null.
TElementPath PathOf(TStructureNode *node) {
  TElementPath path;
  TProjectNode *project = node ? node->ContainingProject() : nullptr;
  if (!project)
    return path;
  path.Project = project->FileName;
  if (TFileNode *file = node->ContainingFile()) {
    path.File = file->FileName;
    if (node->NodeKind() == TNodeKind::nkSymbol)
      path.Id = static_cast<TSymbolNode *>(node)->ElementId;
  }
  return path;
}

// Returns the deepest level that still exists. For project P, file F and symbol X the result is X;
// with X gone it is F, with F gone it is P, and with P gone it is null.
TStructureNode *FindByPath(ITreeDataProvider<TStructureNode> &provider, const TElementPath &path) {
  if (path.Project.empty())
    return nullptr;
  TProjectNode *project = nullptr;
  // A null parent stands for the root, whose children include the projects.
  int count = provider.GetChildCount(nullptr);
  for (int i = 0; i < count && !project; ++i) {
    TStructureNode *child = provider.GetChild(nullptr, i);
    if (child && child->NodeKind() == TNodeKind::nkProject &&
        static_cast<TProjectNode *>(child)->FileName == path.Project)
      project = static_cast<TProjectNode *>(child);
  }
  if (!project || path.File.empty())
    return project;
  TFileNode *file = project->FindFileNode(path.File);
  if (!file)
    return project;
  if (path.Id.empty())
    return file;
  try {
    // Called for its effect: it loads the file's declarations so that FindNodeById can search
    // them.
    provider.GetChildCount(file);
  } catch (const std::exception &) {
    return file; // its declarations cannot be loaded now
  }
  TStructureNode *symbol = file->FindNodeById(path.Id);
  return symbol ? symbol : file;
}

std::optional<corvane::forms::TFormPlacement> ReadExplorerPlacement(const std::string &ini_path) {
  std::error_code error;
  // With an error_code a failed check counts as a missing file instead of throwing. Reading the
  // ini file afterwards may still throw, and the form's constructor catches that.
  if (!std::filesystem::exists(ini_path, error))
    return std::nullopt;
  corvane::ini::TMemIniFile ini(ini_path);
  corvane::forms::TFormPlacement placement;
  if (!placement.LoadFromIni(ini, kExplorerSection))
    return std::nullopt;
  return placement;
}

void WriteExplorerPlacement(const std::string &ini_path,
                            const corvane::forms::TFormPlacement &placement) {
  // "/a/b/x.ini" gives the folder "/a/b"; a bare file name gives an empty one, and then there is
  // nothing to create.
  std::string folder = std::filesystem::path(ini_path).parent_path().string();
  if (!folder.empty())
    corvane::utils::ForceDirectoriesOrRaise(folder);
  corvane::ini::TMemIniFile ini(ini_path);
  placement.SaveToIni(ini, kExplorerSection);
  ini.UpdateFile();
}

} // namespace quillstone::explorer
