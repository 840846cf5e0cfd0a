/*
 * Turns an XML documentation comment into Markdown. `to_markdown` wraps and parses the comment,
 * splits it into sections and writes them in turn; the bodies go through `write_content`, which
 * escapes text and hands elements to `write_element`, which calls back for nested content. The
 * writers append to one string passed by reference, so the order of calls is the order of the
 * output. Quoting depends on the place: running text takes backslashes, code takes a longer
 * delimiter, and command arguments are percent-encoded. References are looked up in a map the
 * caller supplies.
 */
#include "kestrine/analysis/doc_markdown.h"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "kestrine/analysis/doc_section.h"
#include "support/log.h"

namespace kestrine::analysis::doc::markdown {

namespace {

constexpr std::string_view kLogTarget = "kestrine_analysis::doc::markdown";
constexpr std::string_view kFence = "```";

// Characters of inline and block syntax. Beyond the classic set this holds '<' and '>'
// (raw HTML, block quotes), '&' (entity references), '|' (table cells) and '~'
// (strikethrough), so no text of a comment turns into markup.
constexpr std::string_view kSpecial = "\\`*_{}[]()#+-!<>&|~";

bool is_special(char c) { return kSpecial.find(c) != std::string_view::npos; }

// A '.' after zero or more blanks and one or more digits at the start of its line, and
// before a blank or a tab: the line would start an ordered list.
bool dot_starts_list(std::string_view text, size_t dot) {
  // A number such as "1.5" fails here and keeps its dot bare. In "1. x" the dot is at 1 with a
  // blank after it, the digit scan runs from 0 to 1 and meets the dot, so the dot is escaped.
  if (dot + 1 >= text.size() || (text[dot + 1] != ' ' && text[dot + 1] != '\t'))
    return false;
  // The start of `text` counts as a line start even if other output precedes it on the line; the
  // backslash this may add does not show when rendered.
  size_t line_start = text.rfind('\n', dot);
  line_start = line_start == std::string_view::npos ? 0 : line_start + 1;
  size_t p = line_start;
  while (p < dot && text[p] == ' ')
    ++p;
  size_t digits = p;
  while (p < dot && text[p] >= '0' && text[p] <= '9')
    ++p;
  // Both conditions are needed: the scan must reach the dot, and at least one digit must lie
  // between the blanks and the dot.
  return p == dot && p > digits;
}

bool needs_escape(std::string_view text, size_t i) {
  return is_special(text[i]) || (text[i] == '.' && dot_starts_list(text, i));
}

void append_escaped(std::string &out, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (needs_escape(text, i))
      out += '\\';
    out += text[i];
  }
}

// Unicode White_Space, as UTF-8 sequences.
size_t white_space_length(std::string_view s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if ((c >= 0x09 && c <= 0x0d) || c == ' ')
    return 1;
  // Positions past the end read as 0, which matches none of the continuation bytes below, so a
  // sequence cut short is not taken for white space.
  auto at = [&](size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0; };
  if (c == 0xc2 && (at(1) == 0x85 || at(1) == 0xa0))
    return 2;
  if (c == 0xe1 && at(1) == 0x9a && at(2) == 0x80) // U+1680
    return 3;
  if (c == 0xe2 && at(1) == 0x80 &&
      ((at(2) >= 0x80 && at(2) <= 0x8a) || at(2) == 0xa8 || at(2) == 0xa9 ||
       at(2) == 0xaf)) // U+2000..200A, 2028, 2029, 202F
    return 3;
  if (c == 0xe2 && at(1) == 0x81 && at(2) == 0x9f) // U+205F
    return 3;
  if (c == 0xe3 && at(1) == 0x80 && at(2) == 0x80) // U+3000
    return 3;
  return 0;
}

std::string_view trim_start(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    size_t n = white_space_length(s, i);
    if (n == 0)
      break;
    i += n;
  }
  return s.substr(i);
}

std::string_view trim_end(std::string_view s) {
  for (;;) {
    size_t cut = 0;
    // The longest white-space sequence is three bytes; try each ending.
    for (size_t len = 1; len <= 3 && len <= s.size(); ++len)
      if (white_space_length(s, s.size() - len) == len) {
        cut = len;
        break;
      }
    if (cut == 0)
      return s;
    s.remove_suffix(cut);
  }
}

// The text of a child, trimmed at the ends of its parent.
std::string_view trimmed_text(const xml_tree::Node &node) {
  // Only the outer edges of the parent's content are trimmed. In "see <b>x</b> now" the blanks
  // around the element belong to the texts beside it and stay, or the words would run together.
  std::string_view text = node.text().value_or("");
  std::optional<xml_tree::Node> parent = node.parent();
  if (parent && parent->first_child() && *parent->first_child() == node)
    text = trim_start(text);
  if (!node.next_sibling())
    text = trim_end(text);
  return text;
}

size_t longest_backquote_run(std::string_view text) {
  size_t best = 0, run = 0;
  for (char c : text) {
    // For "a``b`" the run goes 0, 1, 2, 0, 1 and the result is 2.
    run = c == '`' ? run + 1 : 0;
    best = std::max(best, run);
  }
  return best;
}

// A code span holding `text` literally: the fence is longer than any run of backquotes
// inside, and a blank pads a text that starts or ends with a backquote.
void write_code_span(std::string &out, std::string_view text) {
  // Backslashes are literal inside a code span, so the delimiter must do the work: a text with a
  // run of two backquotes gets a fence of three.
  std::string fence(longest_backquote_run(text) + 1, '`');
  bool pad = !text.empty() && (text.front() == '`' || text.back() == '`');
  out += fence;
  if (pad)
    out += ' ';
  for (char c : text)
    out += (c == '\n' || c == '\r') ? ' ' : c; // a line break in a span reads as a blank
  if (pad)
    out += ' ';
  out += fence;
}

// A link destination that means exactly `url`: plain when it holds no blank, control
// character or angle bracket, else between angle brackets; backslash escapes keep
// parentheses, '&' and '\' literal, and line breaks are percent-encoded.
void write_link_destination(std::string &out, std::string_view url) {
  // An empty destination also takes the bracketed form, giving "<>". A url "a b" becomes "<a b>",
  // its blank kept as it is.
  bool pointy = url.empty() || std::any_of(url.begin(), url.end(), [](char c) {
                  return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '<' || c == '>';
                });
  if (pointy)
    out += '<';
  for (char c : url) {
    unsigned char u = static_cast<unsigned char>(c);
    // A line break cannot stand in a destination in either form, nor be escaped by a backslash, so
    // "\n" is written as "%0A".
    if (u < 0x20 || u == 0x7f)
      out += fmt::format("%{:02X}", u);
    else if (c == '\\' || c == '&' || c == '(' || c == ')' || c == '<' || c == '>')
      out += '\\', out += c;
    else
      out += c;
  }
  if (pointy)
    out += '>';
}

// The fence of a code block: three backquotes or more than the longest run in the code;
// tildes when the language itself holds a backquote.
std::string code_fence(std::string_view lang, std::string_view code) {
  // Markdown does not allow a backquote in the info string after a backquote fence, while a tilde
  // fence accepts it. The run to exceed is then one of tildes.
  if (lang.find('`') != std::string_view::npos) {
    size_t run = 0, best = 0;
    for (char c : code) {
      run = c == '~' ? run + 1 : 0;
      best = std::max(best, run);
    }
    return std::string(std::max<size_t>(3, best + 1), '~');
  }
  // Code holding a run of three backquotes gets a fence of four, so the run inside cannot close
  // the block.
  return std::string(std::max<size_t>(3, longest_backquote_run(code) + 1), '`');
}

// The info string of a fence: the language on one line, ASCII punctuation escaped.
void write_info_string(std::string &out, std::string_view lang) {
  // "c++" is written as "c\+\+", which a Markdown reader turns back into "c++". A backquote can
  // stay bare because `code_fence` has switched to tildes in that case. A line break would end the
  // fence line early, hence the blank.
  for (char c : lang) {
    if (c == '\n' || c == '\r')
      out += ' ';
    else if (c != '`' && std::ispunct(static_cast<unsigned char>(c)))
      out += '\\', out += c;
    else
      out += c;
  }
}

void write_code_block(std::string &out, const xml_tree::Node &element) {
  std::string_view lang = element.attribute("lang").value_or("pascal");
  std::optional<xml_tree::Node> first = element.first_child();
  std::optional<std::string_view> code;
  // The code is the first child, if that is text. Without it the two fence lines follow each other
  // with nothing between.
  if (first && first->is_text())
    code = first->text();
  std::string fence = code_fence(lang, code.value_or(""));
  out += fence;
  write_info_string(out, lang);
  out += '\n';
  if (code) {
    // The code goes out unescaped, since a fenced block is literal. The line break after it puts
    // the closing fence at the start of a line.
    out += *code;
    out += '\n';
  }
  out += fence;
  out += '\n';
}

// Whether every child of `element` is text, so that its content can go into a code span.
bool only_text_children(const xml_tree::Node &element) {
  for (const xml_tree::Node &child : element.children())
    if (child.is_element())
      return false;
  return true;
}

void write_c(std::string &out, const CrefMap &crefs, const xml_tree::Node &element) {
  if (only_text_children(element)) {
    // The pieces are joined before the span is written, because the fence length must be measured
    // over the whole text: a run of backquotes can continue from one piece into the next.
    std::string text;
    for (const xml_tree::Node &child : element.children())
      if (child.is_text())
        text += trimmed_text(child);
    write_code_span(out, text);
    return;
  }
  out += '`';
  write_content(out, crefs, element);
  out += '`';
}

void write_note(std::string &out, const CrefMap &crefs, const xml_tree::Node &element) {
  out += "> **";
  append_escaped(out, section::note_title(element.attribute("type").value_or("note")));
  out += ":** ";
  write_content(out, crefs, element);
  out += '\n';
}

void write_img(std::string &out, const xml_tree::Node &element) {
  std::optional<std::string_view> src = element.attribute("src");
  if (!src)
    return;
  out += "![";
  append_escaped(out, element.attribute("alt").value_or(""));
  out += "](";
  write_link_destination(out, *src);
  out += ')';
}

void write_element(std::string &out, const CrefMap &crefs, const xml_tree::Node &element) {
  std::string_view name = element.tag_name();
  // Nested markup is handled by recursion through `write_content`, so the depth of calls follows
  // the depth of the document.
  auto wrap = [&](std::string_view open, std::string_view close) {
    out += open;
    write_content(out, crefs, element);
    out += close;
  };
  if (name == "p" || name == "para") {
    write_content(out, crefs, element);
    out += '\n';
  } else if (name == "b" || name == "strong" || name == "legacyBold") {
    wrap("**", "**");
  } else if (name == "i" || name == "em" || name == "legacyItalic") {
    wrap("*", "*");
  } else if (name == "u" || name == "ins" || name == "legacyUnderline") {
    wrap("<u>", "</u>");
  } else if (name == "c") {
    write_c(out, crefs, element);
  } else if (name == "paramref" || name == "typeparamref") {
    if (std::optional<std::string_view> n = element.attribute("name"))
      write_code_span(out, *n);
  } else if (name == "see") {
    write_see(out, crefs, element);
  } else if (name == "img") {
    write_img(out, element);
  } else if (name == "code") {
    write_code_block(out, element);
  } else if (name == "note") {
    write_note(out, crefs, element);
  } else if (name == "list") {
    // A name not listed above writes nothing, and its content is left out with it.
    write_list(out, crefs, element);
  }
}

// "[{"targetUri":...,"targetRange":...,"targetSelectionRange":...}]", compact.
std::string location_args_json(const LocationLink &link) {
  auto position = [](const LspPosition &p) {
    return fmt::format(R"({{"line":{},"character":{}}})", p.line, p.character);
  };
  auto range = [&](const LspRange &r) {
    return fmt::format(R"({{"start":{},"end":{}}})", position(r.start), position(r.end));
  };
  std::string json = "[{";
  if (link.origin_selection_range)
    json += fmt::format(R"("originSelectionRange":{},)", range(*link.origin_selection_range));
  // The URI is quoted by the JSON library, which escapes quotes and backslashes in it; the ranges
  // hold just numbers and fixed keys, so plain formatting is enough for them.
  json += fmt::format(R"("targetUri":{},"targetRange":{},"targetSelectionRange":{})",
                      nlohmann::json(link.target_uri).dump(), range(link.target_range),
                      range(link.target_selection_range));
  json += "}]";
  return json;
}

std::string percent_encode(std::string_view text) {
  std::string out;
  for (char c : text) {
    // The character functions are undefined for negative values, which bytes from 0x80 up would be
    // where `char` is signed. Encoding blanks, quotes and parentheses keeps the JSON arguments
    // from ending the link destination: "(" becomes "%28".
    unsigned char u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~')
      out += c;
    else
      out += fmt::format("%{:02X}", u);
  }
  return out;
}

// The label of a reference: the text of the element's first child when that is text.
std::optional<std::string_view> element_label(const xml_tree::Node &element) {
  // An element whose first child is another element, as in <see cref="X"><b>t</b></see>, has no
  // label, even if text follows later.
  std::optional<xml_tree::Node> first = element.first_child();
  if (first && first->is_text())
    return first->text();
  return std::nullopt;
}

std::optional<xml_tree::Node> first_child_named(const xml_tree::Node &element,
                                                std::string_view name) {
  for (const xml_tree::Node &child : element.element_children())
    if (child.tag_name() == name)
      return child;
  return std::nullopt;
}

std::optional<xml_tree::Node> last_child_named(const xml_tree::Node &element,
                                               std::string_view name) {
  // Later matches overwrite earlier ones, so a repeated child counts by its last occurrence,
  // unlike in `first_child_named`.
  std::optional<xml_tree::Node> found;
  for (const xml_tree::Node &child : element.element_children())
    if (child.tag_name() == name)
      found = child;
  return found;
}

void write_named_items(std::string &out, const CrefMap &crefs, const section::Section &s) {
  for (const xml_tree::Node &node : s.nodes) {
    std::optional<std::string_view> name = node.attribute("name");
    // An entry without a name is left out, description included.
    if (!name)
      continue;
    out += "- ";
    write_code_span(out, *name);
    out += ": ";
    write_content(out, crefs, node);
    out += '\n';
  }
}

void write_section_body(std::string &out, const CrefMap &crefs, const section::Section &s) {
  using section::SectionKind;
  // The kinds that read `s.nodes.front()` rely on the section holding at least one node.
  switch (s.kind) {
  case SectionKind::Summary:
  case SectionKind::Remarks:
  case SectionKind::ThreadSafety:
  case SectionKind::Returns:
  case SectionKind::Value: write_content(out, crefs, s.nodes.front()); break;
  case SectionKind::Preliminary:
    // The content starts on the next line without a ">" of its own; plain paragraph text there
    // still continues the quote.
    out += "> **Note:** \n";
    write_content(out, crefs, s.nodes.front());
    break;
  case SectionKind::Examples:
    for (const xml_tree::Node &node : s.nodes) {
      write_content(out, crefs, node);
      out += '\n';
    }
    break;
  case SectionKind::TypeParameters:
  case SectionKind::Parameters: write_named_items(out, crefs, s); break;
  case SectionKind::Exceptions:
    for (const xml_tree::Node &node : s.nodes) {
      std::optional<std::string_view> cref = node.attribute("cref");
      if (!cref)
        continue;
      out += "- ";
      // No label is passed, so the text shown is the resolved entry's name, or the key in a code
      // span if there is no location.
      write_cref_link(out, crefs, cref_display_text(*cref), std::nullopt);
      out += ": ";
      write_content(out, crefs, node);
      out += '\n';
    }
    break;
  case SectionKind::SeeAlso:
    for (const xml_tree::Node &node : s.nodes) {
      out += "- ";
      write_see(out, crefs, node);
      out += '\n';
    }
    break;
  }
}

} // namespace

Escaped escape_markdown(std::string_view text) {
  // The first scan looks for a character to escape. If it finds none, the result is a view of the
  // input and nothing is allocated, so the input must then outlive the result.
  size_t i = 0;
  while (i < text.size() && !needs_escape(text, i))
    ++i;
  if (i == text.size())
    return Escaped{text, {}};
  Escaped e;
  // Eight extra bytes cover eight backslashes; beyond that the string simply grows. For "a*b" the
  // scan stops at 1, "a" is copied whole, and the loop adds "\*b".
  e.owned.reserve(text.size() + 8);
  e.owned.append(text.substr(0, i));
  for (; i < text.size(); ++i) {
    // The test reads the source text and not the output, so backslashes already added do not
    // disturb the check for a list number.
    if (needs_escape(text, i))
      e.owned += '\\';
    e.owned += text[i];
  }
  return e;
}

void write_content(std::string &out, const CrefMap &crefs, const xml_tree::Node &element) {
  for (std::optional<xml_tree::Node> child = element.first_child(); child;
       child = child->next_sibling()) {
    // Nodes that are neither text nor elements are passed over.
    if (child->is_text())
      append_escaped(out, trimmed_text(*child));
    else if (child->is_element())
      write_element(out, crefs, *child);
  }
}

void write_see(std::string &out, const CrefMap &crefs, const xml_tree::Node &element) {
  // The attributes are tried in a fixed order, and the first one present decides the form: cref
  // before href before langword.
  if (std::optional<std::string_view> cref = element.attribute("cref")) {
    write_cref_link(out, crefs, cref_display_text(*cref), element_label(element));
  } else if (std::optional<std::string_view> href = element.attribute("href")) {
    out += '[';
    append_escaped(out, element_label(element).value_or(""));
    out += "](";
    write_link_destination(out, *href);
    out += ')';
  } else if (std::optional<std::string_view> word = element.attribute("langword")) {
    write_code_span(out, *word);
  }
}

void write_cref_link(std::string &out, const CrefMap &crefs, std::string_view key,
                     std::optional<std::string_view> label) {
  auto it = crefs.find(std::string(key));
  // A key missing from the map and an entry without a location are treated alike: there is nowhere
  // to go, so the name is shown as code and not as a link.
  if (it == crefs.end() || !it->second.location) {
    write_code_span(out, label.value_or(key));
    return;
  }
  const ResolvedCref &entry = it->second;
  std::string args = location_args_json(*entry.location);
  log::debug(kLogTarget, "goToLocations args: {}", args);
  out += '[';
  // The text between the brackets is escaped, as a bare "]" in it could end the label.
  append_escaped(out, label ? *label : std::string_view(entry.cref));
  out += "](command:voltrane.goToLocations?";
  out += percent_encode(args);
  out += " \"";
  std::string_view title = entry.full_name;
  for (size_t i = 0; i < title.size(); ++i) {
    // The double quote is not among the characters `needs_escape` knows, yet here it would close
    // the link title, so it is tested separately.
    if (title[i] == '"' || needs_escape(title, i))
      out += '\\';
    out += title[i];
  }
  out += "\")";
}

void write_list(std::string &out, const CrefMap &crefs, const xml_tree::Node &list) {
  std::string_view type = list.attribute("type").value_or("");
  std::vector<xml_tree::Node> items;
  std::optional<xml_tree::Node> header_term, header_description;
  for (const xml_tree::Node &child : list.element_children()) {
    if (child.tag_name() == "item") {
      items.push_back(child);
    } else if (child.tag_name() == "listheader") {
      if (auto t = last_child_named(child, "term"))
        header_term = t;
      if (auto d = last_child_named(child, "description"))
        header_description = d;
    }
  }
  // Ends the line of any text written before, so that the first row or marker stands at a line
  // start.
  out += '\n';
  if (type == "table") {
    // The header row and the delimiter row below it are written together, and only if both header
    // cells exist.
    if (header_term && header_description) {
      out += "| ";
      write_content(out, crefs, *header_term);
      out += " | ";
      write_content(out, crefs, *header_description);
      out += " |\n|---|---|\n";
    }
    for (const xml_tree::Node &item : items) {
      auto term = last_child_named(item, "term");
      auto description = last_child_named(item, "description");
      // A row needs both cells to match the two columns; an item lacking either is dropped.
      if (!term || !description)
        continue;
      out += "| ";
      write_content(out, crefs, *term);
      out += " | ";
      write_content(out, crefs, *description);
      out += " |\n";
    }
    out += '\n';
    return;
  }
  bool numbered = type == "number";
  for (size_t n = 0; n < items.size(); ++n) {
    // The break goes before every item but the first, and the one after the loop closes the last.
    if (n > 0)
      out += '\n';
    std::optional<xml_tree::Node> description = first_child_named(items[n], "description");
    if (numbered) {
      // The number is the item's position, so an item without a description still takes one and
      // those after it keep their places. In a bulleted list such an item gets no marker.
      out += fmt::format("{}. ", n + 1);
      if (description)
        write_content(out, crefs, *description);
    } else if (description) {
      out += "- ";
      write_content(out, crefs, *description);
    }
  }
  if (!items.empty())
    out += '\n';
}

Result<std::string> to_markdown(std::string_view comment, const CrefMap &crefs) {
  std::string wrapped;
  // The 11 extra bytes are the wrapper: 5 for "<doc>" and 6 for "</doc>".
  wrapped.reserve(comment.size() + 11);
  // A comment may hold several elements side by side, while an XML document needs a single root;
  // the wrapper provides it.
  wrapped += "<doc>";
  wrapped += comment;
  wrapped += "</doc>";
  auto document = xml_tree::Document::parse(wrapped, xml_tree::DomOptions{});
  if (!document)
    return std::unexpected(document.error());
  std::string out;
  bool first = true;
  for (const section::Section &s : section::split_sections(document->root_element())) {
    // An empty line before every section but the first.
    if (!first)
      while (!out.ends_with("\n\n"))
        out += '\n';
    first = false;
    // A kind without a title goes straight to its body.
    if (std::optional<std::string_view> heading = section::title(s.kind)) {
      out += "#### ";
      out += *heading;
      out += '\n';
    }
    write_section_body(out, crefs, s);
  }
  return out;
}

} // namespace kestrine::analysis::doc::markdown
