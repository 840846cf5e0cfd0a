// The XML element tree: elements with their attributes and children, text and CDATA.
//
// Built by `parse_elements` (parse.h) from a documentation comment's XML:
//
//   <summary>Adds <c>x</c>.</summary>
//   -> Element { name: "summary", attributes: {},
//                children: [Text("Adds "), Element(c: [Text("x")]), Text(".")] }
//
// Text and CDATA nodes may be views into the parsed text, so the parsed text must
// outlive the tree; names and attribute values are always owned.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "compact_text/compact_text.h"

namespace xml_tree {

using compact_text::CompactText;

/// Text that is a view until something is appended to it; then it owns its bytes.
class NodeText {
public:
  NodeText() = default;
  /// A view: `text` must outlive this value.
  static NodeText view_of(std::string_view text) {
    NodeText t;
    t.view_ = text;
    return t;
  }
  static NodeText owned(std::string text) {
    NodeText t;
    t.owned_ = std::move(text);
    t.is_owned_ = true;
    return t;
  }

  std::string_view view() const { return is_owned_ ? std::string_view(owned_) : view_; }
  bool is_owned() const { return is_owned_; }
  /// Appends `more`, copying the text into owned storage first when it is a view.
  void append(std::string_view more);

  friend bool operator==(const NodeText &a, const NodeText &b) { return a.view() == b.view(); }

private:
  std::string_view view_;
  std::string owned_;
  bool is_owned_ = false;
};

/// Attribute pairs in document order; no two share a name (byte-exact).
class AttributeMap {
public:
  using Pair = std::pair<CompactText, std::string>;

  /// Replaces the value of an existing `name` in place and gives the old value, or
  /// appends the pair and gives none.
  std::optional<std::string> insert(CompactText name, std::string value);
  /// Appends a pair whose name the caller knows to be new; does not search.
  void append_new(CompactText name, std::string value) {
    pairs_.emplace_back(std::move(name), std::move(value));
  }
  /// The value of `name` (byte-exact, linear search), or null.
  const std::string *get(std::string_view name) const;

  const std::vector<Pair> &pairs() const { return pairs_; }
  size_t size() const { return pairs_.size(); }
  bool empty() const { return pairs_.empty(); }
  auto begin() const { return pairs_.begin(); }
  auto end() const { return pairs_.end(); }

private:
  std::vector<Pair> pairs_;
};

struct XmlNode;

struct Element {
  CompactText name; // as written, namespace prefix included
  AttributeMap attributes;
  std::vector<XmlNode> children; // in document order

  /// The value of the attribute named exactly `name` (case-sensitive), or none.
  std::optional<std::string_view> attr(std::string_view name) const;
};

struct XmlNode {
  struct Text {
    NodeText text;
  };
  struct CData {
    NodeText text;
  };
  std::variant<Text, CData, Element> value;

  bool is_text() const { return std::holds_alternative<Text>(value); }
  bool is_element() const { return std::holds_alternative<Element>(value); }
  /// The text of a Text or CDATA node; empty for an element.
  std::string_view text() const;
  const Element *element() const { return std::get_if<Element>(&value); }
  Element *element() { return std::get_if<Element>(&value); }
};

/// Debug display: Element { name: "a", attributes: {"x": "1"}, children: [Text("t")] }.
std::string display(const Element &element);
std::string display(const XmlNode &node);

} // namespace xml_tree
