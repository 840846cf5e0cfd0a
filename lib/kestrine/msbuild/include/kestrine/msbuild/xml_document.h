// A read-only XML document as the MSBuild readers see it.
//
// Elements match by local name, ignoring namespaces; attributes by name, without a
// namespace prefix. "Children" are the child elements in document order. The text of
// an element is its first child node when that is character data:
//
//   <Config> Debug </Config>        text " Debug "
//   <Config><!-- c -->Debug</Config> no text
//
// Parsing never loads a DTD, an external entity or anything from the network, and a
// document type declaration is refused.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "support/error.h"

struct _xmlNode;
struct _xmlDoc;

namespace kestrine::msbuild {

/// A view of one element; valid while its document lives.
class XmlElement {
public:
  explicit XmlElement(_xmlNode *node) : node_(node) {}

  std::string_view local_name() const;
  /// The value of the attribute without namespace prefix named exactly `name`.
  std::optional<std::string> attribute(std::string_view name) const;
  /// The character data of the first child node, entities resolved; none otherwise.
  std::optional<std::string_view> text() const;
  /// The first child element of that local name.
  std::optional<XmlElement> first_child(std::string_view name) const;

  /// Iterates over the child elements in document order.
  class ChildIterator {
  public:
    explicit ChildIterator(_xmlNode *node) : node_(node) {}
    XmlElement operator*() const { return XmlElement(node_); }
    ChildIterator &operator++();
    bool operator!=(const ChildIterator &other) const { return node_ != other.node_; }

  private:
    _xmlNode *node_;
  };
  struct Children {
    _xmlNode *first;
    ChildIterator begin() const { return ChildIterator(first); }
    ChildIterator end() const { return ChildIterator(nullptr); }
  };
  Children children() const;

private:
  _xmlNode *node_;
};

class XmlDocument {
public:
  /// Parses `text`; fails with the parser's first error ("line N: ...") or when the
  /// document has a document type declaration.
  static Result<XmlDocument> parse(std::string_view text);

  XmlElement root() const;

private:
  struct Free {
    void operator()(_xmlDoc *doc) const;
  };
  explicit XmlDocument(_xmlDoc *doc) : doc_(doc) {}
  std::unique_ptr<_xmlDoc, Free> doc_;
};

} // namespace kestrine::msbuild
