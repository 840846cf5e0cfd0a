/*
 * Parses a document into one vector of nodes that refer to each other by index, and offers handles
 * for walking it. The builder pulls events from the reader, keeps the open elements on a stack
 * with the root node at the bottom, and appends each new node as the last child of the stack's
 * top. Namespace declarations are pushed when an element opens and popped when it closes, so the
 * two stacks must move together. Text is decoded and its line ends unified on the way in, and
 * failures come back with a line and column.
 */
#include "xml_tree/dom.h"

#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "support/unicode.h"
#include "xml_tree/attribute_reader.h"
#include "xml_tree/unescape.h"
#include "xml_tree/xml_reader.h"

namespace xml_tree {

namespace {
// Marks an absent link; 0 cannot serve, since it is the index of the root node.
constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
} // namespace

// Links are indexes rather than pointers because the vector moves its nodes as it grows. Children
// form a singly linked list, and last_child lets one be appended without walking it.
struct NodeData {
  NodeType type = NodeType::Root;
  uint32_t parent = kNone, first_child = kNone, last_child = kNone, next_sibling = kNone;
  std::string qualified_name; // elements; PI target
  size_t prefix_length = 0;   // bytes of the prefix in qualified_name, ':' excluded
  // Unset when no namespace applies, which includes elements under xmlns="".
  std::optional<std::string> namespace_uri;
  std::vector<DomAttribute> attributes;
  // Content of text and comment nodes, or what follows the target in a PI; elements leave it
  // empty.
  std::string text;
};

struct DomData {
  std::vector<NodeData> nodes;
};

NodeType Node::type() const { return data_->nodes[id_].type; }

std::string_view Node::tag_name() const {
  const NodeData &n = data_->nodes[id_];
  std::string_view q = n.qualified_name;
  // For `p:item` prefix_length is 1, so substr(2) drops the prefix and the colon and leaves
  // `item`; with length 0 the whole name is returned.
  return n.prefix_length ? q.substr(n.prefix_length + 1) : q;
}

std::string_view Node::qualified_name() const { return data_->nodes[id_].qualified_name; }

std::string_view Node::prefix() const {
  const NodeData &n = data_->nodes[id_];
  return std::string_view(n.qualified_name).substr(0, n.prefix_length);
}

std::optional<std::string_view> Node::namespace_uri() const {
  const auto &ns = data_->nodes[id_].namespace_uri;
  if (!ns)
    return std::nullopt;
  return std::string_view(*ns);
}

const std::vector<DomAttribute> &Node::attributes() const { return data_->nodes[id_].attributes; }

std::optional<std::string_view> Node::attribute(std::string_view name) const {
  // Only attributes without a prefix match: neither `lang` nor `xml:lang` finds an attribute
  // written as `xml:lang`.
  for (const DomAttribute &a : attributes())
    if (a.prefix.empty() && a.local_name == name)
      return std::string_view(a.value);
  return std::nullopt;
}

std::optional<std::string_view> Node::text() const {
  const NodeData &n = data_->nodes[id_];
  switch (n.type) {
  case NodeType::Text:
  case NodeType::Comment:
  case NodeType::PI: return std::string_view(n.text);
  case NodeType::Element:
    // Only a text node in first place counts: `<a>x<b/>y</a>` gives "x", while `<a><b/>y</a>`
    // gives nothing.
    if (n.first_child != kNone && data_->nodes[n.first_child].type == NodeType::Text)
      return std::string_view(data_->nodes[n.first_child].text);
    return std::nullopt;
  case NodeType::Root: return std::nullopt;
  }
  return std::nullopt;
}

std::optional<Node> Node::parent() const {
  uint32_t p = data_->nodes[id_].parent;
  return p == kNone ? std::nullopt : std::optional<Node>(Node(data_, p));
}

std::optional<Node> Node::first_child() const {
  uint32_t c = data_->nodes[id_].first_child;
  return c == kNone ? std::nullopt : std::optional<Node>(Node(data_, c));
}

std::optional<Node> Node::next_sibling() const {
  uint32_t s = data_->nodes[id_].next_sibling;
  return s == kNone ? std::nullopt : std::optional<Node>(Node(data_, s));
}

std::vector<Node> Node::children() const {
  std::vector<Node> out;
  for (uint32_t c = data_->nodes[id_].first_child; c != kNone; c = data_->nodes[c].next_sibling)
    out.push_back(Node(data_, c));
  return out;
}

std::vector<Node> Node::element_children() const {
  std::vector<Node> out;
  for (uint32_t c = data_->nodes[id_].first_child; c != kNone; c = data_->nodes[c].next_sibling)
    if (data_->nodes[c].type == NodeType::Element)
      out.push_back(Node(data_, c));
  return out;
}

std::optional<Node> Node::first_element_child() const {
  for (uint32_t c = data_->nodes[id_].first_child; c != kNone; c = data_->nodes[c].next_sibling)
    if (data_->nodes[c].type == NodeType::Element)
      return Node(data_, c);
  return std::nullopt;
}

Document::Document(std::unique_ptr<DomData> data) : data_(std::move(data)) {}
// Moving a document hands over the pointer and leaves the nodes where they are, so existing Node
// handles stay usable as long as the new owner lives. These members are defined here because
// deleting the data needs the complete DomData.
Document::Document(Document &&) noexcept = default;
Document &Document::operator=(Document &&) noexcept = default;
Document::~Document() = default;

Node Document::root() const { return Node(data_.get(), 0); }

// The dereference relies on parse, which fails with "No root element" rather than return a
// document without one.
Node Document::root_element() const { return *root().first_element_child(); }

namespace {

/// "\r\n" and lone "\r" become "\n".
void append_normalized(std::string &out, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n')
        ++i;
    } else {
      out += text[i];
    }
  }
}

// Good for a single run, which moves the finished data out. It reads `text` throughout, so that
// must stay alive until run returns.
class DomBuilder {
public:
  DomBuilder(std::string_view text, DomOptions options)
      : text_(text), options_(options), reader_(text), data_(std::make_unique<DomData>()) {}

  kestrine::Result<std::unique_ptr<DomData>> run() {
    // Node 0 is the root and stays at the bottom of open_, so a size of 1 means that no element is
    // open. The xml prefix is bound from the start and needs no declaration.
    data_->nodes.emplace_back();
    bindings_["xml"].push_back(std::string(kXmlNamespace));
    open_.push_back(0);
    bool seen_root = false;
    for (;;) {
      auto ev = reader_.next();
      if (!ev)
        return fail_at(ev.error().offset, ev.error().message);
      const Event &e = *ev;
      bool outside = open_.size() == 1;
      switch (e.kind) {
      case EventKind::Eof:
        if (!outside)
          return fail_at(text_.size(), fmt::format("Unclosed element '{}'", open_name()));
        if (!seen_root)
          return fail_at(text_.size(), "No root element");
        return std::move(data_);
      case EventKind::Start:
      case EventKind::Empty: {
        if (outside && seen_root)
          return fail_at(e.start, "Multiple root elements");
        seen_root = true;
        auto ok = element(e);
        if (!ok)
          return std::unexpected(std::move(ok.error()));
        // An empty element is closed at once, which also takes its namespace declarations out of
        // scope again.
        if (e.kind == EventKind::Empty)
          close();
        break;
      }
      case EventKind::End: close(); break;
      case EventKind::Text:
      case EventKind::CData:
        if (outside) {
          // Whitespace around the root element is dropped without a node. A CDATA section there is
          // an error even when blank.
          if (e.kind == EventKind::Text &&
              e.content.find_first_not_of(" \t\r\n") == std::string_view::npos)
            break;
          return fail_at(e.start, "Unexpected text outside the root element");
        }
        if (auto bad = kestrine::platform::first_invalid_utf8(e.content))
          return fail_at(e.start + *bad, "Invalid UTF-8");
        {
          auto node = text_node(e.start);
          if (!node)
            return std::unexpected(std::move(node.error()));
          append_normalized(**node, e.content);
        }
        break;
      case EventKind::GeneralRef: {
        if (outside)
          return fail_at(e.start, "Unexpected reference outside the root element");
        // The decoded character bypasses append_normalized, so `&#13;` stays a carriage return
        // while a literal one becomes "\n".
        auto c = predefined_entity(e.content);
        auto cp = c ? std::nullopt : character_reference(e.content);
        if (!c && !cp)
          return fail_at(e.start, fmt::format("Unknown entity reference '&{};'", e.content));
        auto node = text_node(e.start);
        if (!node)
          return std::unexpected(std::move(node.error()));
        if (c)
          **node += *c;
        else
          kestrine::platform::append_utf8(**node, *cp);
        break;
      }
      case EventKind::Comment: {
        auto ok = add(NodeType::Comment, e.start);
        if (!ok)
          return std::unexpected(std::move(ok.error()));
        append_normalized(data_->nodes.back().text, e.content);
        break;
      }
      case EventKind::PI: {
        auto ok = add(NodeType::PI, e.start);
        if (!ok)
          return std::unexpected(std::move(ok.error()));
        NodeData &n = data_->nodes.back();
        n.qualified_name = std::string(e.name());
        // The content starts with the target: `<?a  b c?>` gives the name "a" and the text "b c".
        std::string_view rest = e.content.substr(e.name_length);
        while (!rest.empty() && is_xml_space(rest.front()))
          rest.remove_prefix(1);
        append_normalized(n.text, rest);
        break;
      }
      case EventKind::Decl:
        // A UTF-8 byte order mark takes three bytes, so behind one the declaration starts at
        // offset 3 instead of 0.
        if (e.start != (text_.starts_with("\xEF\xBB\xBF") ? 3u : 0u))
          return fail_at(e.start, "The XML declaration must stand at the start");
        break;
      case EventKind::DocType:
        // Even when allowed, the declaration leaves no node, and a reference to an entity it
        // defines still fails as unknown.
        if (!options_.allow_dtd)
          return fail_at(e.start, "A document type declaration is not allowed");
        if (seen_root)
          return fail_at(e.start, "Unexpected document type declaration");
        break;
      }
      // Any other event ends the run of text, even one inside the same element: `a&amp;b` becomes
      // one node "a&b", but `a<!--x-->b` becomes two text nodes with a comment between them.
      last_text_ = e.kind == EventKind::Text || e.kind == EventKind::CData ||
                   e.kind == EventKind::GeneralRef;
    }
  }

private:
  struct Binding {
    std::string prefix; // empty: the default namespace
    std::string uri;
  };

  std::unexpected<kestrine::Error> fail_at(size_t offset, std::string_view message) const {
    // Lines and columns count from 1, and columns count bytes. In "a\nbc" offset 3 passes 'a', the
    // line break and 'b', giving 2:2. The scan from the start runs only when an error is built.
    size_t line = 1, column = 1;
    for (size_t i = 0; i < offset && i < text_.size(); ++i) {
      if (text_[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    return std::unexpected(kestrine::Error::format("{} at {}:{}", message, line, column));
  }

  std::string_view open_name() const { return data_->nodes[open_.back()].qualified_name; }

  /// Appends a node of `type` to the open element; `offset` is where it starts.
  kestrine::Result<void> add(NodeType type, size_t offset) {
    // The root node counts too: a limit of 3 leaves room for two more nodes.
    if (data_->nodes.size() >= options_.nodes_limit)
      return fail_at(offset, "Nodes limit reached");
    uint32_t id = static_cast<uint32_t>(data_->nodes.size());
    uint32_t parent = open_.back();
    data_->nodes.emplace_back();
    data_->nodes.back().type = type;
    data_->nodes.back().parent = parent;
    // Taken only after emplace_back, which may move the whole vector and would leave an earlier
    // reference dangling.
    NodeData &p = data_->nodes[parent];
    if (p.last_child == kNone)
      p.first_child = id;
    else
      data_->nodes[p.last_child].next_sibling = id;
    p.last_child = id;
    return {};
  }

  /// The text node at the end of the open element, made when the last child is none.
  kestrine::Result<std::string *> text_node(size_t offset) {
    if (!last_text_) {
      if (auto ok = add(NodeType::Text, offset); !ok)
        return std::unexpected(std::move(ok.error()));
    }
    last_text_ = true;
    // Looked up afresh because add may have moved the nodes. For the same reason the pointer holds
    // only until the next add.
    return &data_->nodes[data_->nodes[open_.back()].last_child].text;
  }

  /// The namespace bound to `prefix` ("" for the default namespace) where the reader
  /// stands, or null.
  const std::string *lookup(std::string_view prefix) const {
    auto it = bindings_.find(std::string(prefix));
    if (it == bindings_.end() || it->second.empty())
      return nullptr;
    return &it->second.back();
  }

  kestrine::Result<void> element(const Event &e) {
    // Covers the whole tag in one go, so names are known to be valid before they are copied; the
    // extra 1 skips the '<'.
    if (auto bad = kestrine::platform::first_invalid_utf8(e.content))
      return fail_at(e.start + 1 + *bad, "Invalid UTF-8");
    std::vector<DomAttribute> attrs;
    std::vector<Binding> scope;
    std::unordered_set<std::string_view> seen;
    AttributeReader reader(e.attributes_text(), e.attributes_offset());
    for (;;) {
      auto a = reader.next();
      if (!a)
        return fail_at(a.error().offset, a.error().message);
      if (!*a)
        break;
      auto value = unescape((*a)->raw_value);
      if (!value)
        return fail_at((*a)->offset, value.error().message);
      if (auto bad = kestrine::platform::first_invalid_utf8(*value))
        return fail_at((*a)->offset, "Invalid UTF-8");
      std::string normalized = normalize_attribute((*a)->raw_value, *value);
      if (!seen.insert((*a)->key).second)
        return fail_at((*a)->offset, fmt::format("Duplicate attribute '{}'", (*a)->key));
      DomAttribute attr;
      attr.qualified_name = std::string((*a)->key);
      size_t colon = attr.qualified_name.find(':');
      attr.prefix = colon == std::string::npos ? "" : attr.qualified_name.substr(0, colon);
      attr.local_name =
          colon == std::string::npos ? attr.qualified_name : attr.qualified_name.substr(colon + 1);
      attr.value = std::move(normalized);
      // Declarations are collected here and also kept among the element's attributes. They take
      // effect only after the loop, since a prefix may be used before the attribute that declares
      // it.
      if (attr.qualified_name == "xmlns")
        scope.push_back({"", attr.value});
      else if (attr.prefix == "xmlns")
        scope.push_back({attr.local_name, attr.value});
      attrs.push_back(std::move(attr));
    }
    // The element's own declarations come into force before any lookup, so `<p:a p:x="1"
    // xmlns:p="u"/>` resolves both uses of p to "u".
    for (Binding &b : scope)
      bindings_[b.prefix].push_back(std::move(b.uri));
    // The URIs have been moved away; close needs just the prefixes. An entry is pushed even when
    // nothing was declared, so that each open element has one.
    declared_.push_back(std::move(scope));
    for (DomAttribute &a : attrs) {
      // An attribute without a prefix does not take the default namespace, unlike an element.
      if (a.prefix.empty() || a.prefix == "xmlns")
        continue;
      const std::string *uri = lookup(a.prefix);
      if (!uri)
        return fail_at(e.start, fmt::format("Unknown namespace prefix '{}'", a.prefix));
      a.namespace_uri = *uri;
    }
    auto ok = add(NodeType::Element, e.start);
    if (!ok)
      return ok;
    uint32_t id = static_cast<uint32_t>(data_->nodes.size() - 1);
    NodeData &n = data_->nodes[id];
    n.qualified_name = std::string(e.name());
    size_t colon = n.qualified_name.find(':');
    n.prefix_length = colon == std::string::npos ? 0 : colon;
    std::string prefix = n.qualified_name.substr(0, n.prefix_length);
    const std::string *uri = lookup(prefix);
    if (!prefix.empty() && !uri)
      return fail_at(e.start, fmt::format("Unknown namespace prefix '{}'", prefix));
    // An empty URI comes from xmlns="", which cancels an outer default namespace, so the element
    // is left without one.
    if (uri && !uri->empty())
      n.namespace_uri = *uri;
    n.attributes = std::move(attrs);
    // Pushed only after add, which takes the top of the stack as the parent.
    open_.push_back(id);
    return {};
  }

  /// XML attribute-value normalisation: line ends and literal whitespace of the raw
  /// value become spaces; characters from references stay as they are.
  static std::string normalize_attribute(std::string_view raw, const std::string &decoded) {
    // Without literal whitespace to replace, the value decoded by the caller is already the
    // answer.
    if (raw.find_first_of("\t\n\r") == std::string_view::npos)
      return decoded;
    // Works on the raw value because after decoding a literal line break and `&#10;` look alike. A
    // raw value of a, CR, LF, b, `&#10;`, c turns into "a b&#10;c", where CR LF gives one space,
    // and decodes to "a b\nc".
    std::string literal;
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
        continue;
      literal += (raw[i] == '\t' || raw[i] == '\n' || raw[i] == '\r') ? ' ' : raw[i];
    }
    auto again = unescape(literal);
    // The same references have been decoded once already and contain no whitespace to alter, so
    // the fallback is a formality.
    return again ? *again : decoded;
  }

  // Undoes element: one pop for the node, one per prefix it declared, one for the record of them.
  // An element must be open, since the root node has no entry in declared_.
  void close() {
    open_.pop_back();
    for (const Binding &b : declared_.back())
      bindings_[b.prefix].pop_back();
    declared_.pop_back();
  }

  std::string_view text_;
  DomOptions options_;
  XmlReader reader_;
  std::unique_ptr<DomData> data_;
  std::vector<uint32_t> open_;
  // Namespace bindings in scope: each prefix with the URIs bound to it, innermost last,
  // and what each open element declared, to undo when it closes.
  std::unordered_map<std::string, std::vector<std::string>> bindings_;
  std::vector<std::vector<Binding>> declared_;
  bool last_text_ = false; // the last child of the open element is a text node
};

} // namespace

kestrine::Result<Document> Document::parse(std::string_view text, DomOptions options) {
  auto data = DomBuilder(text, options).run();
  if (!data)
    return std::unexpected(std::move(data.error()));
  return Document(std::move(*data));
}

} // namespace xml_tree
