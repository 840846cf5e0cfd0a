/*
 * Feeds the structure tree: project group, projects and files come from the host, and the symbols
 * of a file are requested from the documentation provider when its children are first counted. The
 * group is built once, on the first request for the root. Callers should ask GetChildCount before
 * GetChild, because only the former loads a file. One load runs at a time; mu_ guards the pointer
 * to its cancellation source, so CancelLoad can stop it during the wait. InitNode fills in display
 * data by sending the node back through the Visit methods.
 */
#include "quillstone/structure/data_provider.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "corvane/clock.h"
#include "corvane/exceptions.h"
#include "corvane/threading/main_thread.h"
#include "fennick/disposing.h"
#include "language_server_protocol/uri.h"
#include "quillstone/structure/image_list_provider.h"
#include "support/ascii.h"

namespace quillstone::structure {

namespace host = fennick::host;
using corvane::threading::TCancellationTokenSource;

namespace {

constexpr double kMsPerDay = 86400000.0;

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char &c : out)
    c = kestrine::ascii_lower(c);
  return out;
}

// Prefers the active configuration's settings for the active platform and falls back to the
// configuration itself. Without an active configuration the result is empty.
std::optional<std::string> ActiveProperty(host::Project &project, const std::string &name) {
  host::BuildConfigurations *configurations = project.configurations();
  host::BuildConfiguration *active = configurations ? configurations->active() : nullptr;
  if (!active)
    return std::nullopt;
  if (host::BuildConfiguration *platform = active->for_platform(project.active_platform()))
    active = platform;
  return active->property(name);
}

// A TargetName option is returned as it stands. Otherwise the path is put together: a library Demo
// with DllSuffix 290 and folder C:\out gives C:\out\Demo290.dll. The suffix applies to packages
// and libraries only.
std::string MakeTargetName(host::Project &project) {
  if (auto target = project.option("TargetName"); target && !target->empty())
    return *target;
  bool package = kestrine::ascii_iequals(project.project_type(), "Package");
  bool library = kestrine::ascii_iequals(project.project_type(), "Library");
  std::string folder =
      ActiveProperty(project, package ? "DCC_BplOutput" : "DCC_ExeOutput").value_or("");
  std::string name = FileStem(project.file_name());
  if (package || library)
    name += ActiveProperty(project, "DllSuffix").value_or("");
  name += package ? ".bpl" : library ? ".dll" : ".exe";
  if (folder.empty())
    return name;
  // folder is not empty here, so back() is valid; a separator is added only when there is none.
  char last = folder.back();
  return folder + (last == '\\' || last == '/' ? "" : "\\") + name;
}

} // namespace

TProjectFacts DescribeProject(host::Project &project, const std::vector<std::string> &installed) {
  TProjectFacts facts;
  facts.Personality = project.personality();
  facts.TargetName = MakeTargetName(project);
  if (!kestrine::ascii_iequals(project.project_type(), "Package")) {
    facts.IconId = "Project";
  } else if (kestrine::ascii_iequals(project.option("RuntimeOnly").value_or(""), "true")) {
    facts.IconId = "Package";
  } else {
    std::string target = FileNameOnly(facts.TargetName);
    // Only file names are compared, ignoring case, so a package installed from another folder also
    // counts as installed.
    bool found = std::any_of(installed.begin(), installed.end(), [&](const std::string &package) {
      return kestrine::ascii_iequals(FileNameOnly(package), target);
    });
    facts.IconId = found ? "PackageDesigntimeInstalled" : "PackageDesigntime";
  }
  return facts;
}

// Looks for a .dfm or .fmx beside the unit with the same path and stem: for src/Main.pas,
// src/Main.dfm gives Main. The result is empty when the unit has no form.
std::string FormNameOf(const std::string &unit, const std::vector<std::string> &modules) {
  std::string_view stem(unit);
  stem.remove_suffix(FileExtension(unit).size());
  for (const std::string &module : modules) {
    std::string ext = FileExtension(module);
    if (!kestrine::ascii_iequals(ext, ".dfm") && !kestrine::ascii_iequals(ext, ".fmx"))
      continue;
    std::string_view other(module);
    other.remove_suffix(ext.size());
    if (kestrine::ascii_iequals(other, stem))
      return FileStem(module);
  }
  return {};
}

TStructureTreeDataProvider::TStructureTreeDataProvider(std::shared_ptr<IDocProvider> docs,
                                                       host::Host *host)
    : docs_(std::move(docs)), host_(host) {}

TStructureTreeDataProvider::~TStructureTreeDataProvider() { CancelLoad(); }

// Assigns group_ only at the end. If the host has no project group yet, group_ stays null and the
// next request tries again.
void TStructureTreeDataProvider::BuildProjectGroup() {
  host::Host *ide = host_ ? host_ : host::IdeServices();
  host::ModuleServices *modules = ide ? ide->module_services() : nullptr;
  host::ProjectGroup *group = modules ? modules->project_group() : nullptr;
  if (!group)
    return;
  auto root = std::make_unique<TProjectGroupNode>(group->file_name());
  std::vector<std::string> installed;
  if (host::PackageServices *packages = ide->package_services())
    installed = packages->packages();
  host::Project *active = group->active_project();
  for (host::Project *project : group->projects()) {
    TProjectFacts facts = DescribeProject(*project, installed);
    // Projects of other personalities are left out, and so are module files other than .pas.
    if (!kestrine::ascii_iequals(facts.Personality, host::kDelphiPersonality))
      continue;
    host::SourceEditor *editor = project->main_source_editor();
    std::string main_source = editor ? editor->file_name() : std::string();
    auto node = std::make_unique<TProjectNode>(project->file_name(), std::move(main_source),
                                               facts.TargetName, facts.IconId);
    node->Active = project == active;
    std::vector<std::string> files = project->module_files();
    for (const std::string &file : files)
      if (kestrine::ascii_iequals(FileExtension(file), ".pas"))
        node->AddChild(std::make_unique<TFileNode>(file, FormNameOf(file, files)));
    node->SortFiles();
    root->AddChild(std::move(node));
  }
  group_ = std::move(root);
}

// A null element stands for the root, which is built if need be.
TStructureNode &TStructureTreeDataProvider::Container(TStructureNode *element) {
  if (element)
    return *element;
  if (!group_)
    BuildProjectGroup();
  if (!group_)
    throw corvane::EArgumentOutOfRangeException("the structure tree has no project group");
  return *group_;
}

// Returns -1 for a file whose symbols could not be loaded now, as opposed to 0 for one without
// children. With no project group the root simply has 0.
int TStructureTreeDataProvider::GetChildCount(TStructureNode *element) {
  if (!element) {
    if (!group_)
      BuildProjectGroup();
    return group_ ? static_cast<int>(group_->ChildCount()) : 0;
  }
  if (element->NodeKind() == TNodeKind::nkFile) {
    auto &file = static_cast<TFileNode &>(*element);
    if (!file.IsLoaded() && !LoadFile(file))
      return -1;
  }
  return static_cast<int>(element->ChildCount());
}

// Waits for the file's symbols up to load_limit_ms_. False means a load is already running, the
// time ran out or it was cancelled; a failed request raises its exception instead.
bool TStructureTreeDataProvider::LoadFile(TFileNode &file) {
  if (loading_)
    return false; // a view asked again from inside the wait: the first load answers it
  auto source = TCancellationTokenSource::Create();
  {
    std::lock_guard lock(mu_);
    load_ = source;
  }
  loading_ = true;
  // Clears the loading state on each way out, including an exception from GetResult. Without it
  // one failure would block later loads.
  struct Done {
    TStructureTreeDataProvider &self;
    ~Done() {
      self.loading_ = false;
      std::lock_guard lock(self.mu_);
      self.load_.reset();
    }
  } done{*this};

  auto task = docs_->GetStructure({language_server_protocol::FilePathToUri(file.FileName)},
                                  source->GetToken());
  const corvane::Clock &clock = corvane::CurrentClock();
  // The clock counts in days: a limit of 5000 ms is added as 5000 / 86400000 of a day.
  const corvane::TDateTime deadline = clock.Now() + load_limit_ms_ / kMsPerDay;
  auto over = [&] {
    return task->IsCompleted() || source->IsCancellationRequested() || clock.Now() >= deadline;
  };
  if (corvane::threading::IsMainThread()) {
    corvane::threading::MainThreadService &main = corvane::threading::MainThread();
    while (!over()) {
      // Rounding up and clamping to at least 1 ms avoids a wait of zero: 0.3 ms left becomes 1.
      // The upper bound holds the wait to the limit even if the clock is set back.
      double left = std::ceil((deadline - clock.Now()) * kMsPerDay);
      main.wait_until(over, static_cast<uint32_t>(std::clamp(left, 1.0, double(load_limit_ms_))));
    }
  } else {
    task->Wait(load_limit_ms_);
  }
  if (!task->IsCompleted()) {
    source->Cancel(); // the request goes: a late answer is not wanted
    return false;
  }
  std::vector<TDocumentStructureNode> nodes = task->GetResult(); // raises the failure
  // Sorted before the nodes are built, so the tree shows the symbols by name.
  SortNodesByName(nodes);
  file.LoadFromSymbols(nodes);
  return true;
}

void TStructureTreeDataProvider::CancelLoad() {
  std::shared_ptr<TCancellationTokenSource> load;
  {
    // Only the pointer is copied under the lock. The copy keeps the source alive if LoadFile
    // finishes meanwhile, and Cancel runs with mu_ free.
    std::lock_guard lock(mu_);
    load = load_;
  }
  if (load) {
    load->Cancel();
    // Wakes a main thread waiting in LoadFile, so it sees the cancellation before its time limit.
    corvane::threading::WakeMainThread();
  }
}

TStructureNode *TStructureTreeDataProvider::GetChild(TStructureNode *element, int index) {
  TStructureNode &container = Container(element);
  // The negative test comes first, since the cast would turn -1 into a large index.
  if (index < 0 || static_cast<size_t>(index) >= container.ChildCount())
    throw corvane::EArgumentOutOfRangeException("Argument out of range");
  return container.Child(static_cast<size_t>(index));
}

TStructureNode *TStructureTreeDataProvider::GetParent(TStructureNode *element) {
  return element ? element->Parent() : nullptr;
}

void TStructureTreeDataProvider::InitNode(TStructureNode *element, TNodeData &data,
                                          uint8_t &states) {
  // The Visit methods write through data_, which is valid only during this call.
  data_ = &data;
  data.Element = element;
  // Files are marked as having children without loading them, so drawing the tree sends no
  // requests; a file may prove empty once opened.
  if (element->NodeKind() == TNodeKind::nkFile || element->ChildCount() > 0)
    states |= isHasChildren;
  element->Accept(*this);
  data_ = nullptr;
}

// The handler is not kept, so this provider reports no changes.
host::DisposableRef TStructureTreeDataProvider::OnChange(ChangeHandler) {
  return fennick::disposing::EmptyDisposable();
}

void TStructureTreeDataProvider::VisitProjectGroup(TProjectGroupNode &node) {
  data_->Caption = FileStem(node.FileName);
  data_->IconId = "ProjectGroup";
  data_->Hint = node.FileName;
  data_->Id = node.FileName;
}

void TStructureTreeDataProvider::VisitProject(TProjectNode &node) {
  data_->Caption = FileNameOnly(node.Target);
  data_->IconId = node.IconId;
  data_->Hint = node.FileName;
  data_->Id = node.FileName;
  if (node.Active)
    data_->CaptionStyles |= fsBold;
}

void TStructureTreeDataProvider::VisitFile(TFileNode &node) {
  data_->Caption = node.Name;
  // A unit with a form has its own icon; otherwise the lower-case extension, such as .pas, is the
  // icon id.
  data_->IconId = node.FormName.empty() ? Lower(FileExtension(node.FileName)) : "ModuleWithForm";
  data_->Hint = node.FileName;
  data_->Id = node.FileName;
}

void TStructureTreeDataProvider::VisitSymbol(TSymbolNode &node) {
  // Overloads share a name, so Detail is appended to tell them apart.
  data_->Caption = node.IsOverload ? node.Name + node.Detail : node.Name;
  data_->IconId = std::string(SymbolKindIconName(node.Kind));
  data_->Id = node.ElementId;
}

void TStructureTreeDataProvider::VisitNode(TStructureNode &) {}

} // namespace quillstone::structure
