// The structure tree fed to a view: the project part built from the IDE's project group on
// the first root count, each unit's declarations asked of the server ("quillStone/structure")
// on the unit's first child count, once per provider.
//
//   auto provider = std::make_shared<TStructureTreeDataProvider>(docs);
//   provider->GetChildCount(nullptr)            -> 7   (the group's Delphi projects)
//   provider->GetChildCount(unit)               -> 12  (asks the server; at most 10 s)
//
// The wait for a unit's answer keeps the host's loop running; it ends when the answer
// arrives, when `CancelLoad` is called, or after `LoadLimitMs` by the current clock. A
// unit that got no answer reports -1 children (the view shows none) and is asked again
// the next time. A failed request raises the task's `EAggregateException` and leaves the
// unit unloaded. Nothing is ever rebuilt: `OnChange` never fires. Main thread only.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "corvane/threading/cancellation.h"
#include "fennick/host/host.h"
#include "quillstone/doc_provider.h"
#include "quillstone/structure/structure_tree.h"

namespace quillstone::structure {

/// How long a unit's first load may wait for the server.
inline constexpr uint32_t kDefaultLoadLimitMs = 10000;

/// What the tree shows of a project of the IDE.
struct TProjectFacts {
  /// "Delphi.Personality", "CBuilder.Personality" ...: the project's option "Personality";
  /// a host that reports none has Delphi projects only.
  std::string Personality;
  /// The output file of the active options: the option "TargetName" when the host gives
  /// it, else made from the active configuration (its output folder, the project's name,
  /// a package's "DllSuffix", and ".bpl", ".dll" or ".exe").
  std::string TargetName;
  /// "Project", "Package", "PackageDesigntimeInstalled" or "PackageDesigntime".
  std::string IconId;
};

/// The facts of `project`; `installed` holds the file names (without folder) of the IDE's
/// installed packages.
TProjectFacts DescribeProject(fennick::host::Project &project,
                              const std::vector<std::string> &installed);

/// The form of a unit: the stem of the form file (.dfm, .fmx) that the project's modules
/// list beside it; empty when there is none.
std::string FormNameOf(const std::string &unit, const std::vector<std::string> &modules);

class TStructureTreeDataProvider final : public ITreeDataProvider<TStructureNode>,
                                         public IStructureNodeVisitor {
public:
  /// Over `docs`, asking `host` (the installed services root when null) for the group.
  explicit TStructureTreeDataProvider(std::shared_ptr<IDocProvider> docs,
                                      fennick::host::Host *host = nullptr);
  ~TStructureTreeDataProvider() override;

  int GetChildCount(TStructureNode *element) override;
  TStructureNode *GetChild(TStructureNode *element, int index) override;
  TStructureNode *GetParent(TStructureNode *element) override;
  void InitNode(TStructureNode *element, TNodeData &data, uint8_t &states) override;
  fennick::host::DisposableRef OnChange(ChangeHandler handler) override;

  /// Ends a running unit load as if its time were up. Any thread.
  void CancelLoad();
  uint32_t LoadLimitMs() const { return load_limit_ms_; }
  void SetLoadLimitMs(uint32_t ms) { load_limit_ms_ = ms; }
  /// The root, null until a root count found a project group.
  TProjectGroupNode *ProjectGroup() const { return group_.get(); }
  /// Whether a unit load is waiting now.
  bool Loading() const { return loading_; }

  void VisitProjectGroup(TProjectGroupNode &node) override;
  void VisitProject(TProjectNode &node) override;
  void VisitFile(TFileNode &node) override;
  void VisitSymbol(TSymbolNode &node) override;
  void VisitNode(TStructureNode &node) override;

private:
  void BuildProjectGroup();
  // Whether the unit got its declarations.
  bool LoadFile(TFileNode &file);
  TStructureNode &Container(TStructureNode *element);

  std::shared_ptr<IDocProvider> docs_;
  fennick::host::Host *host_;
  std::unique_ptr<TProjectGroupNode> group_;
  TNodeData *data_ = nullptr;
  uint32_t load_limit_ms_ = kDefaultLoadLimitMs;
  bool loading_ = false;
  std::mutex mu_;
  std::shared_ptr<corvane::threading::TCancellationTokenSource> load_;
};

} // namespace quillstone::structure
