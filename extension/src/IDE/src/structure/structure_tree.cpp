/*
 * Builds and searches the tree of projects, files and symbols. Parents own their children through
 * unique pointers and each child points back through parent_, so lookups can walk up or down. A
 * file node starts without symbols; LoadFromSymbols copies them below it and fills the id index
 * that FindNodeById reads. The free functions at the end order names and split paths.
 */
#include "quillstone/structure/structure_tree.h"

#include <algorithm>

#include "support/ascii.h"

namespace quillstone::structure {

TStructureNode *TStructureNode::AddChild(std::unique_ptr<TStructureNode> node) {
  // The parent is set first because node is empty once it has been moved into children_.
  node->parent_ = this;
  children_.push_back(std::move(node));
  return children_.back().get();
}

// Erasing destroys the node with its whole subtree; a node that is not a direct child is ignored.
void TStructureNode::RemoveChild(const TStructureNode *node) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [node](const auto &child) { return child.get() == node; });
  if (it != children_.end())
    children_.erase(it);
}

// The walk starts at this node, so a file returns itself; null means that no file lies above.
TFileNode *TStructureNode::ContainingFile() {
  for (TStructureNode *node = this; node; node = node->parent_)
    if (node->NodeKind() == TNodeKind::nkFile)
      return static_cast<TFileNode *>(node);
  return nullptr;
}

TProjectNode *TStructureNode::ContainingProject() {
  for (TStructureNode *node = this; node; node = node->parent_)
    if (node->NodeKind() == TNodeKind::nkProject)
      return static_cast<TProjectNode *>(node);
  return nullptr;
}

// Only direct children are searched, and the full file name is compared without regard to ASCII
// case.
TFileNode *TProjectNode::FindFileNode(std::string_view file_name) const {
  for (const auto &child : Children())
    if (child->NodeKind() == TNodeKind::nkFile) {
      auto *file = static_cast<TFileNode *>(child.get());
      if (kestrine::ascii_iequals(file->FileName, file_name))
        return file;
    }
  return nullptr;
}

TFileNode *TProjectNode::FindFileByName(std::string_view name) const {
  for (const auto &child : Children())
    if (child->NodeKind() == TNodeKind::nkFile) {
      auto *file = static_cast<TFileNode *>(child.get());
      if (kestrine::ascii_iequals(file->Name, name))
        return file;
    }
  return nullptr;
}

namespace {

std::string_view SortName(const TStructureNode &node) {
  switch (node.NodeKind()) {
  case TNodeKind::nkFile: return static_cast<const TFileNode &>(node).Name;
  case TNodeKind::nkSymbol: return static_cast<const TSymbolNode &>(node).Name;
  default: return {};
  }
}

} // namespace

// Only the owning pointers move, so node addresses held elsewhere stay valid. Nodes that are
// neither file nor symbol have an empty sort name and come first.
void TProjectNode::SortFiles() {
  auto &children = MutableChildren();
  std::sort(children.begin(), children.end(),
            [](const auto &a, const auto &b) { return NameLess(SortName(*a), SortName(*b)); });
}

// Name is derived from the FileName member, because the parameter has already been moved from.
TFileNode::TFileNode(std::string file_name, std::string form_name)
    : FileName(std::move(file_name)), FormName(std::move(form_name)), Name(FileStem(FileName)) {}

TStructureNode *TFileNode::FindNodeById(std::string_view id) const {
  if (!index_)
    return nullptr;
  auto it = index_->find(std::string(id));
  return it == index_->end() ? nullptr : it->second;
}

namespace {

void IndexSymbols(const TStructureNode &node,
                  std::unordered_map<std::string, TStructureNode *> &index) {
  for (const auto &child : node.Children()) {
    // A repeated ElementId keeps the node visited last.
    if (child->NodeKind() == TNodeKind::nkSymbol)
      index[static_cast<const TSymbolNode &>(*child).ElementId] = child.get();
    IndexSymbols(*child, index);
  }
}

} // namespace

// A top-level namespace is dropped together with its children. The index is filled after the nodes
// exist, and the file itself is registered under its Name.
void TFileNode::LoadFromSymbols(const std::vector<TDocumentStructureNode> &symbols) {
  loaded_ = true;
  for (const TDocumentStructureNode &symbol : symbols)
    if (symbol.Kind != TSymbolKind::skNamespace)
      AddChild(std::make_unique<TSymbolNode>(symbol));
  if (!index_)
    index_ = std::make_unique<std::unordered_map<std::string, TStructureNode *>>();
  (*index_)[Name] = this;
  IndexSymbols(*this, *index_);
}

TSymbolNode::TSymbolNode(const TDocumentStructureNode &node)
    : Name(node.Name), Detail(node.Detail), Kind(node.Kind), Location(node.Location),
      ElementId(node.ElementId), Cref(node.Cref), IsOverload(node.IsOverload) {
  for (const TDocumentStructureNode &child : node.Children)
    AddChild(std::make_unique<TSymbolNode>(child));
}

namespace {

// Letters fold to upper case, as the IDE's own text comparison does: "_" sorts after "Z".
unsigned char FoldUpper(char c) {
  return static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
}

} // namespace

// When one name is a prefix of the other, the shorter comes first: "ab" against "ABC" matches for
// two characters, then 2 < 3 gives true.
bool NameLess(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = FoldUpper(a[i]);
    unsigned char y = FoldUpper(b[i]);
    if (x != y)
      return x < y;
  }
  return a.size() < b.size();
}

void SortNodesByName(std::vector<TDocumentStructureNode> &nodes) {
  std::sort(nodes.begin(), nodes.end(),
            [](const auto &a, const auto &b) { return NameLess(a.Name, b.Name); });
  for (TDocumentStructureNode &node : nodes)
    SortNodesByName(node.Children);
}

std::string FileNameOnly(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string FileStem(std::string_view path) {
  std::string name = FileNameOnly(path);
  size_t dot = name.rfind('.');
  // "My.Unit.pas" gives "My.Unit"; a leading dot is not cut, so ".pas" stays whole.
  if (dot != std::string::npos && dot > 0)
    name.resize(dot);
  return name;
}

// The dot is part of the result: "Unit1.pas" gives ".pas", while ".pas" alone gives an empty
// string.
std::string FileExtension(std::string_view path) {
  std::string name = FileNameOnly(path);
  size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
}

} // namespace quillstone::structure
