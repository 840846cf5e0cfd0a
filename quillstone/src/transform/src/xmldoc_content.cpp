/*
 * Turns the parsed elements of an XML documentation comment into render blocks and inlines. blocks
 * walks sibling nodes: text and inline elements collect in a pending list, and a block element
 * first flushes that list as a paragraph, so the written order holds. Lists, tables and notes call
 * back into blocks or inlines for their content, while append_inline and append_children recurse
 * through inline markup with the marks in force. An error in a nested list travels up through
 * blocks, and transform turns it into empty content.
 */
#include "quillstone/transform/xmldoc_content.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "kestrine/analysis/doc_section.h"
#include "quillstone/markup/safe_url.h"

namespace quillstone::transform::xmldoc {
namespace {

using kestrine::Result;
using render::AlertType;
using render::Block;
using render::Blocks;
using render::Inline;
using render::Inlines;
using render::MarkSet;
using render::TextMark;
using xml_tree::Element;
using xml_tree::XmlNode;

// Attributes that may reach a page; sorted for binary search.
constexpr std::array<std::string_view, 12> kAllowedAttributes = {
    "align", "class", "data-cref", "dir",    "height", "id",
    "lang",  "name",  "rel",       "target", "title",  "width"};

// Elements whose content is not prose: dropped whole wherever they stand.
constexpr std::array<std::string_view, 16> kDroppedElements = {
    "applet", "button", "embed",  "form",  "frame", "frameset", "iframe",   "noscript",
    "object", "script", "select", "style", "svg",   "template", "textarea", "xml"};

bool is_dropped(std::string_view name) {
  return std::find(kDroppedElements.begin(), kDroppedElements.end(), name) !=
         kDroppedElements.end();
}

// The alert of each note type that is not a plain note; the titles are the analysis
// library's (`doc::section::note_title`).
struct NoteAlert {
  std::string_view type;
  AlertType alert;
};
constexpr std::array<NoteAlert, 5> kNoteAlerts = {{
    {"tip", AlertType::Tip},
    {"important", AlertType::Important},
    {"security", AlertType::Important},
    {"warning", AlertType::Warning},
    {"caution", AlertType::Caution},
}};

// Marks added by formatting elements.
std::optional<TextMark> mark_of(std::string_view name) {
  if (name == "b" || name == "strong")
    return TextMark::Bold;
  if (name == "i" || name == "em")
    return TextMark::Italic;
  if (name == "u")
    return TextMark::Underline;
  if (name == "s" || name == "strike" || name == "del")
    return TextMark::Strikethrough;
  if (name == "mark")
    return TextMark::Highlight;
  if (name == "sup")
    return TextMark::Superscript;
  if (name == "sub")
    return TextMark::Subscript;
  return std::nullopt;
}

std::string attr_or_empty(const Element &e, std::string_view name) {
  std::optional<std::string_view> v = e.attr(name);
  return v ? std::string(*v) : std::string();
}

} // namespace

// The first usable attribute wins, in the order cref, href, xref, langword. An href that
// is_safe_url refuses does not end the search: xref and langword are still tried. If none fits,
// the caller's link has no target.
std::optional<render::LinkTarget> see_target(const Element &e) {
  if (std::optional<std::string_view> cref = e.attr("cref")) {
    // With both attributes, data-cref is the written name and cref the resolved one:
    // cref="T:U.EDraw" with data-cref="EDraw" gives Cref{"EDraw", "T:U.EDraw"}.
    if (std::optional<std::string_view> written = e.attr("data-cref"))
      return render::LinkTarget{
          render::LinkTarget::Cref{std::string(*written), std::string(*cref)}};
    return render::LinkTarget{render::LinkTarget::Cref{std::string(*cref), std::nullopt}};
  }
  if (std::optional<std::string_view> href = e.attr("href"); href && markup::is_safe_url(*href))
    return render::LinkTarget{render::LinkTarget::Href{std::string(*href)}};
  if (std::optional<std::string_view> xref = e.attr("xref"))
    return render::LinkTarget{render::LinkTarget::Xref{std::string(*xref)}};
  if (std::optional<std::string_view> word = e.attr("langword"))
    return render::LinkTarget{render::LinkTarget::Langword{std::string(*word)}};
  return std::nullopt;
}

namespace {

void append_children(const Element &e, MarkSet marks, Inlines &out);

// Adds whatever e yields to out: nothing, one inline or several. marks is passed by value, so a
// mark added for one element ends with it and does not reach its siblings.
void append_inline(const Element &e, MarkSet marks, Inlines &out) {
  std::string_view name = e.name.view();
  if (is_dropped(name))
    return;
  // A formatting element leaves no node of its own. For an i inside a b, the inner text gets Bold
  // and Italic, the text around it only Bold.
  if (std::optional<TextMark> mark = mark_of(name)) {
    append_children(e, marks.with(*mark), out);
  } else if (name == "c") {
    // element_text reads direct text only, so an element nested in c is lost along with its text.
    out.push_back({Inline::Code{element_text(e)}, marks});
  } else if (name == "br") {
    out.push_back({Inline::HardBreak{}, marks});
  } else if (name == "paramref") {
    out.push_back({Inline::ParamRef{attr_or_empty(e, "name")}, marks});
  } else if (name == "typeparamref") {
    out.push_back({Inline::TypeParamRef{attr_or_empty(e, "name")}, marks});
  } else if (name == "a") {
    render::Link link;
    if (std::optional<std::string_view> href = e.attr("href"); href && markup::is_safe_url(*href))
      link.target = render::LinkTarget{render::LinkTarget::Href{std::string(*href)}};
    append_children(e, marks, link.content);
    link.attrs = attrs_except(e, {"href"});
    out.push_back({std::move(link), marks});
  } else if (name == "see") {
    render::Link link;
    link.target = see_target(e);
    append_children(e, marks, link.content);
    // data-cref is an allowed attribute and is not named here, so it stays among the link's
    // attributes even when see_target has used it.
    link.attrs = attrs_except(e, {"cref", "href", "xref", "langword"});
    out.push_back({std::move(link), marks});
  } else if (name == "img") {
    std::string src = attr_or_empty(e, "src");
    // A refused image leaves nothing behind, not even its alt text, whereas a link with a refused
    // href loses its target but keeps its content.
    if (!markup::is_safe_url(src))
      return;
    render::Image image;
    image.src = std::move(src);
    if (std::optional<std::string_view> alt = e.attr("alt"))
      image.alt = std::string(*alt);
    image.attrs = attrs_except(e, {"src", "alt"});
    out.push_back({std::move(image), marks});
  } else {
    // Any other element is transparent. That includes block names met at this level: two para
    // elements inside a bullet item become text runs of the same item, with no paragraph between
    // them.
    append_children(e, marks, out);
  }
}

void append_children(const Element &e, MarkSet marks, Inlines &out) {
  for (const XmlNode &child : e.children) {
    if (const Element *inner = child.element())
      append_inline(*inner, marks, out);
    else
      out.push_back({Inline::Text{std::string(child.text())}, marks});
  }
}

void flush(Inlines &pending, Blocks &out) {
  // Avoids an empty paragraph between neighbouring block elements. A text node of spaces alone
  // still counts as content.
  if (pending.empty())
    return;
  out.push_back({Block::Paragraph{std::move(pending)}, {}});
  // A moved-from vector has an unspecified state; clearing it lets blocks go on filling it.
  pending.clear();
}

// The type picks the shape: bullet and number items hold inlines, table cells hold blocks. A
// missing or unknown type is an error, not a default.
Result<Block> list_block(const Element &e) {
  std::optional<std::string_view> type = e.attr("type");
  if (!type)
    return kestrine::fail("Expect attribute 'type' for list node");
  render::AttrMap attrs = attrs_except(e, {"type"});
  if (*type == "bullet" || *type == "number") {
    std::vector<render::ListItem> items;
    for (const XmlNode &child : e.children)
      if (const Element *item = child.element(); item && item->name.view() == "item")
        items.push_back({inlines(*item, {}), {}});
    if (*type == "bullet")
      return Block{Block::UnorderedList{std::move(items)}, std::move(attrs)};
    return Block{Block::OrderedList{std::move(items)}, std::move(attrs)};
  }
  if (*type != "table")
    return kestrine::fail("Unknown list type '{}'", *type);
  // term and description cells are treated alike and kept in written order. A row with neither
  // still comes back, as a row without cells.
  auto row_of = [](const Element &row) -> Result<render::TableRow> {
    render::TableRow out;
    for (const XmlNode &child : row.children) {
      const Element *cell = child.element();
      if (!cell || (cell->name.view() != "term" && cell->name.view() != "description"))
        continue;
      auto content = blocks(cell->children);
      if (!content)
        return std::unexpected(content.error());
      out.cells.push_back({std::move(*content)});
    }
    return out;
  };
  Block::Table table;
  for (const XmlNode &child : e.children) {
    const Element *row = child.element();
    if (!row)
      continue;
    std::string_view name = row->name.view();
    if (name != "listheader" && name != "item")
      continue;
    auto cells = row_of(*row);
    if (!cells)
      return std::unexpected(cells.error());
    // A later listheader replaces an earlier one, and its place among the items has no effect.
    if (name == "listheader")
      table.header = std::move(*cells);
    else
      table.rows.push_back(std::move(*cells));
  }
  return Block{std::move(table), std::move(attrs)};
}

Result<Block> note_block(const Element &e) {
  std::string_view type = e.attr("type").value_or("note");
  std::string title(kestrine::analysis::doc::section::note_title(type));
  // Stays Note for a type that kNoteAlerts does not list, "note" itself included.
  AlertType alert = AlertType::Note;
  for (const NoteAlert &row : kNoteAlerts)
    if (row.type == type)
      alert = row.alert;
  auto content = blocks(e.children);
  if (!content)
    return std::unexpected(content.error());
  Inlines heading;
  heading.push_back({Inline::Text{std::move(title)}, {}});
  return Block{Block::Alert{alert, std::move(heading), std::move(*content)},
               attrs_except(e, {"type"})};
}

} // namespace

// binary_search needs kAllowedAttributes in byte order, where "-" comes before letters. The array
// size must match the list too: a larger one would add empty names at the end and break the order.
bool is_allowed_attribute(std::string_view name) {
  return std::binary_search(kAllowedAttributes.begin(), kAllowedAttributes.end(), name);
}

// Keeps the attributes that are allowed and not in names. Callers name those they read into fields
// of their own; an empty list leaves just the allow list as filter.
render::AttrMap attrs_except(const Element &element,
                             std::initializer_list<std::string_view> names) {
  render::AttrMap out;
  for (const auto &[name, value] : element.attributes) {
    std::string_view n = name.view();
    if (!is_allowed_attribute(n) || std::find(names.begin(), names.end(), n) != names.end())
      continue;
    out.emplace(std::string(n), value);
  }
  return out;
}

std::string element_text(const Element &element) {
  if (element.children.size() == 1 && !element.children[0].is_element())
    return std::string(element.children[0].text());
  std::string out;
  for (const XmlNode &child : element.children)
    if (!child.is_element())
      out += child.text();
  return out;
}

Inlines inlines(const Element &element, MarkSet marks) {
  Inlines out;
  append_children(element, marks, out);
  return out;
}

Result<Blocks> blocks(std::span<const XmlNode> nodes) {
  Blocks out;
  Inlines pending;
  for (const XmlNode &node : nodes) {
    const Element *e = node.element();
    if (!e) {
      pending.push_back({Inline::Text{std::string(node.text())}, {}});
      continue;
    }
    std::string_view name = e->name.view();
    if (name == "p" || name == "para") {
      // Flushing first keeps loose text ahead of the block it precedes: x, a para holding y, then
      // z gives three paragraphs in that order.
      flush(pending, out);
      out.push_back({Block::Paragraph{inlines(*e, {})}, attrs_except(*e, {})});
    } else if (name == "code") {
      flush(pending, out);
      Block::Code code;
      if (std::optional<std::string_view> lang = e->attr("language"))
        code.language = std::string(*lang);
      else if (std::optional<std::string_view> short_lang = e->attr("lang"))
        code.language = std::string(*short_lang);
      code.code = element_text(*e);
      // lang is an allowed attribute, so it must be named here or it would appear again beside
      // code.language. It is left out even when language supplied the value.
      out.push_back({std::move(code), attrs_except(*e, {"language", "lang"})});
    } else if (name == "list" || name == "note") {
      flush(pending, out);
      auto block = name == "list" ? list_block(*e) : note_block(*e);
      if (!block)
        return std::unexpected(block.error());
      out.push_back(std::move(*block));
    } else {
      // A dropped element does not flush, so the text before and after a script ends up in one
      // paragraph.
      append_inline(*e, {}, pending);
    }
  }
  flush(pending, out);
  return out;
}

// The error is discarded here: one list without a type empties the whole result. A caller that
// needs the message has to use blocks.
Blocks transform(const Element &element) {
  auto out = blocks(element.children);
  return out ? std::move(*out) : Blocks();
}

} // namespace quillstone::transform::xmldoc
