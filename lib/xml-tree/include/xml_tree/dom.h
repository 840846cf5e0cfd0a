// A read-only XML document: parsed once, then walked through cheap node handles.
//
//   auto doc = Document::parse(R"(<Project
//   xmlns="http://schemas.microsoft.com/developer/msbuild/2003">
//                                   <PropertyGroup><Config>Debug</Config></PropertyGroup>
//                                 </Project>)");
//   Node group = doc->root_element().first_element_child();
//   group.tag_name()                     // "PropertyGroup" (the local name)
//   group.first_element_child().text()   // "Debug"
//
// Names are resolved against their namespace declarations; text and attribute values
// have their references resolved and line ends normalised as XML prescribes. A document
// type declaration is refused unless the options allow it, and even then nothing of it
// is read: no entity is ever defined or loaded. Nodes hold pointers into the document,
// which must outlive them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.h"

namespace xml_tree {

struct DomOptions {
  bool allow_dtd = false;
  /// Parsing fails when the document has more nodes than this.
  uint32_t nodes_limit = std::numeric_limits<uint32_t>::max();
};

enum class NodeType : uint8_t { Root, Element, Text, Comment, PI };

struct DomAttribute {
  std::string qualified_name; // as written, e.g. "xml:lang"
  std::string local_name;
  std::string prefix;                       // empty when none
  std::optional<std::string> namespace_uri; // none without a prefix
  std::string value;
};

struct DomData;

class Node {
public:
  NodeType type() const;
  bool is_element() const { return type() == NodeType::Element; }
  bool is_text() const { return type() == NodeType::Text; }

  /// Element: the local name; PI: the target; others: empty.
  std::string_view tag_name() const;
  /// Element: the name as written, prefix included.
  std::string_view qualified_name() const;
  std::string_view prefix() const;
  /// Element: the namespace its prefix (or the default namespace) names, or none.
  std::optional<std::string_view> namespace_uri() const;

  const std::vector<DomAttribute> &attributes() const;
  /// The value of the attribute with this name and no namespace prefix, or none.
  std::optional<std::string_view> attribute(std::string_view name) const;

  /// Text and comment nodes: their text; PI: its data; element: the text of its first
  /// child when that is character data; otherwise none.
  std::optional<std::string_view> text() const;

  std::optional<Node> parent() const;
  std::optional<Node> first_child() const;
  std::optional<Node> next_sibling() const;
  /// Direct children in document order, every type.
  std::vector<Node> children() const;
  /// Direct element children in document order.
  std::vector<Node> element_children() const;
  /// The first element child, or none.
  std::optional<Node> first_element_child() const;

  friend bool operator==(const Node &a, const Node &b) {
    return a.data_ == b.data_ && a.id_ == b.id_;
  }

private:
  friend class Document;
  Node(const DomData *data, uint32_t id) : data_(data), id_(id) {}
  const DomData *data_;
  uint32_t id_;
};

class Document {
public:
  /// Parses `text` (UTF-8, BOM allowed) as a document with one root element. Errors
  /// name the fault and its line and column.
  static kestrine::Result<Document> parse(std::string_view text, DomOptions options = {});

  Document(Document &&) noexcept;
  Document &operator=(Document &&) noexcept;
  ~Document();

  /// The document node, parent of the root element and of comments and PIs outside it.
  Node root() const;
  Node root_element() const;

private:
  explicit Document(std::unique_ptr<DomData> data);
  std::unique_ptr<DomData> data_;
};

} // namespace xml_tree
