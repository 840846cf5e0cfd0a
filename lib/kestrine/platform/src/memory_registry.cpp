/*
 * Keeps a registry in memory as one tree of nodes per root, with names compared ignoring ASCII
 * case. Writers walk from the root node, adding the nodes they lack, and the typed setters encode
 * their data as bytes before passing it to set_value. Readers go through key handles that share
 * ownership of the nodes, so a handle sees later changes to its key and stays usable after that
 * key is deleted. There is no locking here, so callers on several threads must arrange their own.
 */
#include "kestrine/platform/memory_registry.h"

#include <algorithm>

#include "support/unicode.h"
#include "support/ascii.h"

namespace kestrine::platform {

struct MemoryRegistry::Node {
  std::string name;
  std::vector<std::shared_ptr<Node>> children;
  std::vector<RegValue> values;
};

namespace {

using Node = MemoryRegistry::Node;

// Components of "A\B\C"; an empty component makes the path invalid.
bool split_key_path(std::string_view path, std::vector<std::string_view> &out) {
  out.clear();
  // An empty path is valid and has no components: it names the starting key itself.
  if (path.empty())
    return true;
  size_t pos = 0;
  for (;;) {
    size_t end = path.find('\\', pos);
    // With no further backslash the length is npos, which takes the rest. "A\B" gives "A" from
    // position 0, then "B" from position 2.
    std::string_view comp = path.substr(pos, end == std::string_view::npos ? end : end - pos);
    if (comp.empty())
      return false;
    out.push_back(comp);
    if (end == std::string_view::npos)
      return true;
    pos = end + 1;
  }
}

// Returns the first match. Siblings differ by more than ASCII case because ensure_path looks here
// before it adds a child.
std::shared_ptr<Node> find_child(const Node &node, std::string_view name) {
  for (const auto &child : node.children)
    if (ascii_iequals(child->name, name))
      return child;
  return nullptr;
}

// A read-only view of one node. The path serves for display and error texts only; lookups start
// from the node, so they work even when the path no longer leads to it.
class MemoryKey final : public RegistryKey {
public:
  MemoryKey(std::shared_ptr<const Node> node, std::string path)
      : node_(std::move(node)), path_(std::move(path)) {}

  const std::string &path() const override { return path_; }

  Result<RegKeyHandle> open_subkey(std::string_view subpath) const override {
    // The display path keeps the caller's spelling of the subpath, not the spelling stored in the
    // nodes.
    std::string display = subpath.empty() ? path_ : path_ + "\\" + std::string(subpath);
    std::vector<std::string_view> comps;
    if (!split_key_path(subpath, comps))
      return std::unexpected(missing_key_error(display));
    std::shared_ptr<const Node> node = node_;
    for (std::string_view comp : comps) {
      node = find_child(*node, comp);
      if (!node)
        return std::unexpected(missing_key_error(display));
    }
    return std::make_unique<MemoryKey>(std::move(node), std::move(display));
  }

  Result<std::vector<std::string>> subkey_names() const override {
    std::vector<std::string> names;
    names.reserve(node_->children.size());
    for (const auto &child : node_->children)
      names.push_back(child->name);
    return names;
  }

  Result<std::vector<RegValue>> values() const override { return node_->values; }

  Result<RegValue> query_value(std::string_view name) const override {
    // set_value keeps one value per name, so the first match is the only one.
    for (const auto &value : node_->values)
      if (ascii_iequals(value.name, name))
        return value;
    return fail("cannot read registry value \"{}\" of {}: The system cannot find the file "
                "specified. (os error 2)",
                name, path_);
  }

private:
  std::shared_ptr<const Node> node_;
  std::string path_;
};

} // namespace

MemoryRegistry::MemoryRegistry() {
  // Each root needs a node from the start, since lookups and writes dereference it without a
  // check.
  for (auto &root : roots_)
    root = std::make_shared<Node>();
}
MemoryRegistry::~MemoryRegistry() = default;
MemoryRegistry::MemoryRegistry(MemoryRegistry &&) noexcept = default;
MemoryRegistry &MemoryRegistry::operator=(MemoryRegistry &&) noexcept = default;

Result<RegKeyHandle> MemoryRegistry::open_key(RegRoot root, std::string_view path) const {
  // The numeric value of the root is its index in roots_. An empty path yields a handle to the
  // root key itself.
  MemoryKey top(roots_[static_cast<int>(root)], std::string(reg_root_name(root)));
  return top.open_subkey(path);
}

namespace {
Node *ensure_path(Node *node, std::string_view path) {
  std::vector<std::string_view> comps;
  split_key_path(path, comps);
  for (std::string_view comp : comps) {
    if (comp.empty())
      continue;
    auto child = find_child(*node, comp);
    if (!child) {
      child = std::make_shared<Node>();
      child->name = std::string(comp);
      // The parent's list now shares ownership, so the raw pointer taken below stays valid when
      // the local pointer goes out of scope. Later growth of the list moves only the shared
      // pointers, not the nodes.
      node->children.push_back(child);
    }
    node = child.get();
  }
  return node;
}
} // namespace

void MemoryRegistry::create_key(RegRoot root, std::string_view path) {
  ensure_path(roots_[static_cast<int>(root)].get(), path);
}

void MemoryRegistry::delete_key(RegRoot root, std::string_view path) {
  // "A\B\C" is cut into the parent "A\B" and the name "C"; a path without a backslash is a child
  // of the root.
  size_t cut = path.rfind('\\');
  std::string_view parent_path = cut == std::string_view::npos ? "" : path.substr(0, cut);
  std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  Node *node = roots_[static_cast<int>(root)].get();
  std::vector<std::string_view> comps;
  if (!split_key_path(parent_path, comps))
    return;
  // Walks without ensure_path, so that deleting below a missing parent creates nothing.
  for (std::string_view comp : comps) {
    auto child = find_child(*node, comp);
    if (!child)
      return;
    node = child.get();
  }
  // The subtree goes with the child, except for nodes that an open handle still holds.
  std::erase_if(node->children,
                [&](const auto &child) { return ascii_iequals(child->name, name); });
}

void MemoryRegistry::set_value(RegRoot root, std::string_view path, RegValue value) {
  Node *node = ensure_path(roots_[static_cast<int>(root)].get(), path);
  for (auto &existing : node->values) {
    // Overwriting keeps the position and the first spelling of the name; only the type and data
    // change.
    if (ascii_iequals(existing.name, value.name)) {
      existing.type = value.type;
      existing.data = std::move(value.data);
      return;
    }
  }
  node->values.push_back(std::move(value));
}

void MemoryRegistry::delete_value(RegRoot root, std::string_view path, std::string_view name) {
  Node *node = ensure_path(roots_[static_cast<int>(root)].get(), path);
  std::erase_if(node->values, [&](const RegValue &v) { return ascii_iequals(v.name, name); });
}

void MemoryRegistry::set_string(RegRoot root, std::string_view path, std::string_view name,
                                std::string_view text, RegType type) {
  std::string bytes = utf8_to_utf16le(text);
  // Two zero bytes make the UTF-16 terminator, so "Hi" is stored as 48 00 69 00 00 00.
  bytes.append(2, '\0');
  set_value(root, path, RegValue{std::string(name), type, {bytes.begin(), bytes.end()}});
}

void MemoryRegistry::set_multi_string(RegRoot root, std::string_view path, std::string_view name,
                                      const std::vector<std::string> &texts) {
  std::string bytes;
  for (const auto &text : texts) {
    bytes += utf8_to_utf16le(text);
    bytes.append(2, '\0');
  }
  // One more terminator closes the list: "a" and "b" take 4 bytes each, plus 2 here, 10 in all. An
  // empty list is just these 2 bytes.
  bytes.append(2, '\0');
  set_value(root, path,
            RegValue{std::string(name), RegType::MultiSz, {bytes.begin(), bytes.end()}});
}

void MemoryRegistry::set_dword(RegRoot root, std::string_view path, std::string_view name,
                               uint32_t value) {
  // Lowest byte first, whatever the host's byte order: 0x12345678 is stored as 78 56 34 12.
  std::vector<uint8_t> data{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  set_value(root, path, RegValue{std::string(name), RegType::Dword, std::move(data)});
}

} // namespace kestrine::platform
