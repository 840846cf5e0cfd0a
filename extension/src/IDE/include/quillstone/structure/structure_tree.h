// The structure tree: the open project group, its Delphi projects, each project's units and
// inside each unit the declarations the server reports for it; and the two shapes through
// which a tree view reads any tree: the data provider and the data of one tree item.
//
//   TProjectNode* project = ...;
//   TFileNode* unit = project->FindFileByName("spring.valueconverters");   // case ignored
//   unit->LoadFromSymbols(nodes);                   // once; namespace nodes at the top skipped
//   unit->FindNodeById("Spring.ValueConverters.TValueConverter");          // exact
//
// A node owns its children; freeing a node frees its subtree. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fennick/host/disposable.h"
#include "quillstone/protocol.h"

namespace quillstone::structure {

using language_server_protocol::TSymbolKind;
using language_server_protocol::TSymbolLocation;
using protocol::TDocumentStructureNode;

enum class TNodeKind : uint8_t {
  nkProjectGroup = 0,
  nkProject = 1,
  nkFile = 2,
  nkGroup = 3, ///< no node class has it
  nkSymbol = 4
};

class TProjectGroupNode;
class TProjectNode;
class TFileNode;
class TSymbolNode;
class TStructureNode;

class IStructureNodeVisitor {
public:
  virtual ~IStructureNodeVisitor() = default;
  virtual void VisitProjectGroup(TProjectGroupNode &node) = 0;
  virtual void VisitProject(TProjectNode &node) = 0;
  virtual void VisitFile(TFileNode &node) = 0;
  virtual void VisitSymbol(TSymbolNode &node) = 0;
  /// Called by no node class.
  virtual void VisitNode(TStructureNode &node) = 0;
};

class TStructureNode {
public:
  virtual ~TStructureNode() = default;
  TStructureNode(const TStructureNode &) = delete;
  TStructureNode &operator=(const TStructureNode &) = delete;

  virtual TNodeKind NodeKind() const = 0;
  virtual void Accept(IStructureNodeVisitor &visitor) = 0;

  TStructureNode *Parent() const { return parent_; }
  const std::vector<std::unique_ptr<TStructureNode>> &Children() const { return children_; }
  size_t ChildCount() const { return children_.size(); }
  TStructureNode *Child(size_t index) const { return children_.at(index).get(); }
  /// Appends `node` and becomes its parent; answers the node.
  TStructureNode *AddChild(std::unique_ptr<TStructureNode> node);
  /// Removes (and frees) `node` when it is a child.
  void RemoveChild(const TStructureNode *node);
  /// The nearest file node among this node and its ancestors, or null.
  TFileNode *ContainingFile();
  /// The nearest project node among this node and its ancestors, or null.
  TProjectNode *ContainingProject();

protected:
  TStructureNode() = default;
  std::vector<std::unique_ptr<TStructureNode>> &MutableChildren() { return children_; }

private:
  TStructureNode *parent_ = nullptr;
  std::vector<std::unique_ptr<TStructureNode>> children_;
};

class TProjectGroupNode final : public TStructureNode {
public:
  explicit TProjectGroupNode(std::string file_name) : FileName(std::move(file_name)) {}
  TNodeKind NodeKind() const override { return TNodeKind::nkProjectGroup; }
  void Accept(IStructureNodeVisitor &visitor) override { visitor.VisitProjectGroup(*this); }
  const std::string FileName;
};

class TProjectNode final : public TStructureNode {
public:
  TProjectNode(std::string file_name, std::string main_source, std::string target,
               std::string icon_id)
      : FileName(std::move(file_name)), MainSource(std::move(main_source)),
        Target(std::move(target)), IconId(std::move(icon_id)) {}
  TNodeKind NodeKind() const override { return TNodeKind::nkProject; }
  void Accept(IStructureNodeVisitor &visitor) override { visitor.VisitProject(*this); }
  /// The first unit whose file name equals `file_name`, ASCII case ignored; null when none.
  TFileNode *FindFileNode(std::string_view file_name) const;
  /// The first unit whose name equals `name`, ASCII case ignored; null when none.
  TFileNode *FindFileByName(std::string_view name) const;
  /// Sorts the units by name, ASCII case ignored.
  void SortFiles();

  const std::string FileName;
  const std::string MainSource; ///< empty when the project has no source editor
  const std::string Target;     ///< the output file of the active options
  const std::string IconId;
  bool Active = false;
};

class TFileNode final : public TStructureNode {
public:
  TFileNode(std::string file_name, std::string form_name);
  TNodeKind NodeKind() const override { return TNodeKind::nkFile; }
  void Accept(IStructureNodeVisitor &visitor) override { visitor.VisitFile(*this); }
  bool IsLoaded() const { return loaded_; }
  /// The node indexed under exactly `id`: a declaration by its element id, the unit by
  /// its name. Null when none, and before the first load.
  TStructureNode *FindNodeById(std::string_view id) const;
  /// Marks the unit loaded and appends the declarations, leaving out namespace nodes of
  /// the top level (nested ones stay); indexes the unit and every declaration.
  void LoadFromSymbols(const std::vector<TDocumentStructureNode> &symbols);

  const std::string FileName;
  const std::string FormName; ///< empty when the unit has no form
  const std::string Name;     ///< the file name without folder and extension

private:
  bool loaded_ = false;
  std::unique_ptr<std::unordered_map<std::string, TStructureNode *>> index_;
};

class TSymbolNode final : public TStructureNode {
public:
  /// Copies `node` (its visibility aside) and its children, recursively.
  explicit TSymbolNode(const TDocumentStructureNode &node);
  TNodeKind NodeKind() const override { return TNodeKind::nkSymbol; }
  void Accept(IStructureNodeVisitor &visitor) override { visitor.VisitSymbol(*this); }

  const std::string Name;
  const std::string Detail;
  const TSymbolKind Kind;
  const TSymbolLocation Location;
  const std::string ElementId;
  const std::string Cref; ///< what a link to the declaration refers to
  const bool IsOverload;
};

/// ASCII order without case (a-z equal A-Z, other bytes by code, letters taken as upper
/// case); what the tree sorts by.
bool NameLess(std::string_view a, std::string_view b);
/// Sorts `nodes` by name, and the children of every node, at every depth.
void SortNodesByName(std::vector<TDocumentStructureNode> &nodes);
/// The file name without folder ("/" or "\") and without its last extension.
std::string FileStem(std::string_view path);
/// The file name without folder.
std::string FileNameOnly(std::string_view path);
/// The extension with its dot; empty when there is none.
std::string FileExtension(std::string_view path);

// ---- What a tree view reads ----

enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2 };

/// The data a tree view keeps for one of its items.
struct TNodeData {
  std::string Caption;
  std::string Description; ///< grey text after the caption
  std::string IconId;      ///< the icon's name in the image list
  std::string Hint;
  std::string Id;
  void *Element = nullptr; ///< the element shown, not owned
  uint8_t CaptionStyles = 0;
};

enum TItemState : uint8_t { isHasChildren = 1 };

/// The tree a view shows, element by element; a null element is the root.
template <class T> class ITreeDataProvider {
public:
  using ChangeHandler = std::function<void(T *element)>;
  virtual ~ITreeDataProvider() = default;
  /// The number of children, or -1 when it cannot be told now (ask again later).
  virtual int GetChildCount(T *element) = 0;
  virtual T *GetChild(T *element, int index) = 0;
  virtual T *GetParent(T *element) = 0;
  /// Fills the data of a new item showing `element`; may add `isHasChildren`.
  virtual void InitNode(T *element, TNodeData &data, uint8_t &states) = 0;
  virtual fennick::host::DisposableRef OnChange(ChangeHandler handler) = 0;
};

} // namespace quillstone::structure
