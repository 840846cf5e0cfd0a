/*
 * Builds a tree of elements from reader events, for input that may hold several top-level
 * elements. Start tags push onto a stack, end tags pop and hand the finished element to its parent
 * or to the top-level list. Text is stored as views where possible, so the input must outlive the
 * elements. Whitespace next to an element's own tags is trimmed, which needs the previous event
 * and one event of lookahead.
 */
#include "xml_tree/parse.h"

#include <optional>
#include <unordered_set>

#include <fmt/format.h>

#include "support/unicode.h"
#include "xml_tree/attribute_reader.h"
#include "xml_tree/unescape.h"
#include "xml_tree/xml_reader.h"

namespace xml_tree {

using kestrine::Error;
using kestrine::Result;

namespace {

bool is_blank_text(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\f' && c != '\r')
      return false;
  return true;
}

// In these elements whitespace at the edges is content. The name is compared whole and by case, so
// `Code` is trimmed.
bool keeps_edges(std::string_view name) { return name == "pre" || name == "code"; }

std::string_view trim_front(std::string_view s) {
  while (!s.empty() && is_xml_space(s.front()))
    s.remove_prefix(1);
  return s;
}

std::string_view trim_back(std::string_view s) {
  while (!s.empty() && is_xml_space(s.back()))
    s.remove_suffix(1);
  return s;
}

Result<void> check_utf8(std::string_view s, size_t offset, const char *what) {
  if (auto bad = kestrine::platform::first_invalid_utf8(s))
    return std::unexpected(Error::format("Invalid UTF-8 in {} at byte {}", what, offset + *bad));
  return {};
}

/// Texts of the predefined entities, so their nodes can be views.
std::string_view predefined_text(char c) {
  static constexpr std::string_view kChars = "<>&'\"";
  // `c` must be one of the five characters, otherwise find gives npos and substr throws. The array
  // is static, so the views never expire.
  return kChars.substr(kChars.find(c), 1);
}

// Deeper trees are refused: releasing one recurses once per level.
constexpr size_t kMaxDepth = 1024;

class TreeBuilder {
public:
  explicit TreeBuilder(std::string_view xml) : reader_(xml) {}

  Result<std::vector<Element>> run() {
    for (;;) {
      ReadResult ev = take();
      if (!ev)
        return std::unexpected(ev.error().to_error());
      if (ev->kind == EventKind::Eof)
        break;
      if (auto ok = handle(*ev); !ok)
        return std::unexpected(std::move(ok.error()));
      // Recorded for every kind of event, comments included. In `<p><!--x--> a</p>` the text
      // therefore follows a comment, not a start tag, and keeps its leading space.
      prev_kind_ = ev->kind;
      prev_name_ = ev->name();
    }
    // The innermost element still open is the one named.
    if (!open_.empty())
      return std::unexpected(
          Error::format("Expected an end tag for element '{}'", open_.back().name.view()));
    return std::move(top_);
  }

private:
  ReadResult take() {
    // An event read ahead by text is delivered first, and the slot is cleared so that it is not
    // delivered again.
    if (lookahead_) {
      ReadResult ev = std::move(*lookahead_);
      lookahead_.reset();
      return ev;
    }
    return reader_.next();
  }

  void append_element(Element e) {
    if (open_.empty())
      top_.push_back(std::move(e));
    else
      open_.back().children.push_back(XmlNode{std::move(e)});
  }

  /// Appends to a trailing Text node of the innermost open element, or adds one.
  void append_text(std::string_view text) {
    auto &children = open_.back().children;
    if (!children.empty()) {
      // Comments and PIs leave no node, so `a<!--x-->b` ends up as one text "ab". A CDATA section
      // is a node of its own and does separate the texts around it.
      if (auto *t = std::get_if<XmlNode::Text>(&children.back().value)) {
        t->text.append(text);
        return;
      }
    }
    children.push_back(XmlNode{XmlNode::Text{NodeText::view_of(text)}});
  }

  Result<Element> start_element(const Event &ev) {
    std::string_view name = ev.name();
    if (auto ok = check_utf8(name, ev.start + 1, "a tag name"); !ok)
      return std::unexpected(std::move(ok.error()));
    auto attrs = parse_attributes(ev.attributes_text(), ev.attributes_offset());
    if (!attrs)
      return std::unexpected(std::move(attrs.error()));
    return Element{CompactText(name), std::move(*attrs), {}};
  }

  Result<void> handle(const Event &ev) {
    switch (ev.kind) {
    case EventKind::Start: {
      // With 1024 elements open another start tag is refused. An empty element is never pushed and
      // is still accepted at that depth.
      if (open_.size() >= kMaxDepth)
        return std::unexpected(Error::format("Elements nested deeper than {} levels", kMaxDepth));
      auto e = start_element(ev);
      if (!e)
        return std::unexpected(std::move(e.error()));
      open_.push_back(std::move(*e));
      return {};
    }
    case EventKind::Empty: {
      auto e = start_element(ev);
      if (!e)
        return std::unexpected(std::move(e.error()));
      append_element(std::move(*e));
      return {};
    }
    case EventKind::End: {
      // The reader has checked that the name matches.
      Element done = std::move(open_.back());
      // Popped before it is appended, so that the top of the stack is the parent, or the stack is
      // empty for a top-level element.
      open_.pop_back();
      append_element(std::move(done));
      return {};
    }
    case EventKind::Text: return text(ev);
    case EventKind::CData: {
      if (open_.empty())
        return std::unexpected(Error("Unexpected CData"));
      // The content begins after the nine bytes of `<![CDATA[`.
      if (auto ok = check_utf8(ev.content, ev.start + 9, "a CDATA section"); !ok)
        return ok;
      open_.back().children.push_back(XmlNode{XmlNode::CData{NodeText::view_of(ev.content)}});
      return {};
    }
    case EventKind::GeneralRef: {
      if (open_.empty())
        return std::unexpected(Error("Unexpected entity reference"));
      if (auto c = predefined_entity(ev.content)) {
        append_text(predefined_text(*c));
        return {};
      }
      if (auto cp = character_reference(ev.content)) {
        std::string utf8;
        kestrine::platform::append_utf8(utf8, *cp);
        // The decoded bytes live in a local string, so the node has to own them; a view would
        // dangle.
        append_owned(std::move(utf8));
        return {};
      }
      return std::unexpected(Error::format("Unknown entity reference '{}'.", ev.content));
    }
    case EventKind::Comment:
    case EventKind::Decl:
    case EventKind::PI:
    case EventKind::DocType:
    case EventKind::Eof: return {};
    }
    return {};
  }

  void append_owned(std::string text) {
    auto &children = open_.back().children;
    if (!children.empty()) {
      if (auto *t = std::get_if<XmlNode::Text>(&children.back().value)) {
        t->text.append(text);
        return;
      }
    }
    children.push_back(XmlNode{XmlNode::Text{NodeText::owned(std::move(text))}});
  }

  Result<void> text(const Event &ev) {
    if (open_.empty()) {
      // Blank text between top-level elements is skipped; a form feed counts as blank here.
      if (is_blank_text(ev.content))
        return {};
      return std::unexpected(Error("Unexpected text"));
    }
    std::string_view t = ev.content;
    // In `<p> a <b>x</b> c </p>` the first text follows the start tag and becomes "a ", keeping
    // the space before b. The last one precedes the end tag and becomes " c".
    if (prev_kind_ == EventKind::Start && !keeps_edges(prev_name_))
      t = trim_front(t);
    // Whether the end may be trimmed depends on what follows, so the next event is read now and
    // left for take. If reading it fails, the error is returned at once.
    lookahead_ = reader_.next();
    if (!*lookahead_)
      return std::unexpected(lookahead_->error().to_error());
    const Event &next = **lookahead_;
    if (next.kind == EventKind::End && !keeps_edges(next.name()))
      t = trim_back(t);
    if (auto ok = check_utf8(t, ev.start, "text"); !ok)
      return ok;
    // Text trimmed away entirely leaves no node: `<p> </p>` has no children, while `<pre> </pre>`
    // keeps its space.
    if (!t.empty())
      append_text(t);
    return {};
  }

  XmlReader reader_;
  std::vector<Element> open_;
  std::vector<Element> top_;
  std::optional<ReadResult> lookahead_;
  EventKind prev_kind_ = EventKind::Eof;
  std::string_view prev_name_;
};

} // namespace

Result<AttributeMap> parse_attributes(std::string_view attributes_text, size_t offset) {
  AttributeMap map;
  std::unordered_set<std::string_view> seen;
  AttributeReader reader(attributes_text, offset);
  for (;;) {
    auto attr = reader.next();
    if (!attr)
      return std::unexpected(attr.error().to_error());
    if (!*attr)
      break;
    if (auto ok = check_utf8((*attr)->key, (*attr)->offset, "an attribute name"); !ok)
      return std::unexpected(std::move(ok.error()));
    size_t value_offset = (*attr)->offset + (*attr)->key.size();
    auto value = unescape((*attr)->raw_value, value_offset);
    if (!value)
      return std::unexpected(value.error().to_error());
    if (auto ok = check_utf8(*value, value_offset, "an attribute value"); !ok)
      return std::unexpected(std::move(ok.error()));
    // A set finds duplicates, so that a tag with very many attributes costs no more
    // than linear time.
    if (!seen.insert((*attr)->key).second)
      return std::unexpected(Error::format("Duplicate '{}' attribute", (*attr)->key));
    // The set has shown the name to be new, so it is added without searching the map.
    map.append_new(CompactText((*attr)->key), std::move(*value));
  }
  return map;
}

Result<std::vector<Element>> parse_elements(std::string_view xml) { return TreeBuilder(xml).run(); }

// Narrows parse_elements to exactly one element. Of several, the message shows the first two.
Result<Element> parse_root_element(std::string_view xml) {
  auto elements = parse_elements(xml);
  if (!elements)
    return std::unexpected(std::move(elements.error()));
  if (elements->empty())
    return std::unexpected(Error("No root element found"));
  if (elements->size() > 1)
    return std::unexpected(Error::format("Multiple root elements found:\n{}\n{}",
                                         display((*elements)[0]), display((*elements)[1])));
  return std::move((*elements)[0]);
}

} // namespace xml_tree
