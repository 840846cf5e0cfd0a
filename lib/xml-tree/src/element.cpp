/*
 * Holds the operations of the lightweight element tree: text that borrows until it must grow,
 * attributes kept as a list of pairs in insertion order, and a printed form for messages. The two
 * display functions call each other, descending one level of the tree at a time.
 */
#include "xml_tree/element.h"

#include <fmt/format.h>

#include "support/debug_quoted.h"

namespace xml_tree {

void NodeText::append(std::string_view more) {
  // The first append copies the borrowed text into owned storage, reserving room for both parts;
  // later ones just extend it. Text that is never appended to stays a view, so its source must
  // outlive it.
  if (!is_owned_) {
    owned_.reserve(view_.size() + more.size());
    owned_.assign(view_);
    view_ = {};
    is_owned_ = true;
  }
  owned_.append(more);
}

std::optional<std::string> AttributeMap::insert(CompactText name, std::string value) {
  // A repeated name keeps its place in the order and hands back the old value. The search is
  // linear, as in get.
  for (auto &[key, old] : pairs_) {
    if (key == name)
      return std::exchange(old, std::move(value));
  }
  pairs_.emplace_back(std::move(name), std::move(value));
  return std::nullopt;
}

const std::string *AttributeMap::get(std::string_view name) const {
  for (const auto &[key, value] : pairs_)
    if (key.view() == name)
      return &value;
  return nullptr;
}

std::optional<std::string_view> Element::attr(std::string_view key) const {
  if (const std::string *v = attributes.get(key))
    return std::string_view(*v);
  return std::nullopt;
}

std::string_view XmlNode::text() const {
  if (auto *t = std::get_if<Text>(&value))
    return t->text.view();
  if (auto *c = std::get_if<CData>(&value))
    return c->text.view();
  // An element gives an empty view too, so the result alone does not tell it from an empty text
  // node.
  return {};
}

std::string display(const XmlNode &node) {
  if (auto *t = std::get_if<XmlNode::Text>(&node.value))
    return "Text(" + kestrine::debug_quoted(t->text.view()) + ")";
  if (auto *c = std::get_if<XmlNode::CData>(&node.value))
    return "CData(" + kestrine::debug_quoted(c->text.view()) + ")";
  return "Element(" + display(std::get<Element>(node.value)) + ")";
}

std::string display(const Element &element) {
  std::string out =
      "Element { name: " + kestrine::debug_quoted(element.name.view()) + ", attributes: {";
  bool first = true;
  for (const auto &[key, value] : element.attributes) {
    if (!first)
      out += ", ";
    first = false;
    out += kestrine::debug_quoted(key.view()) + ": " + kestrine::debug_quoted(value);
  }
  out += "}, children: [";
  first = true;
  for (const XmlNode &child : element.children) {
    if (!first)
      out += ", ";
    first = false;
    out += display(child);
  }
  out += "] }";
  return out;
}

} // namespace xml_tree
