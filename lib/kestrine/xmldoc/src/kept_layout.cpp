#include "kestrine/xmldoc/kept_layout.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "xml_tree/attribute_reader.h"
#include "xml_tree/unescape.h"
#include "xml_tree/xml_reader.h"

namespace kestrine::xmldoc {

namespace {

using xml_tree::EventKind;

constexpr std::string_view kNbsp = "\xC2\xA0";

bool is_layout_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

bool is_blank_text(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return is_layout_space(c); });
}

// One piece of an element's meaning: a tag or a run of text.
struct Token {
  bool is_text = false;
  bool is_block = false; // tags only: a block element's tag, beside which spaces do not count
  bool is_code = false;  // text only: every space counts
  std::string text;
};

// Code keeps its spaces; only the line breaks that the tags stand on and the line ending
// do not count.
std::string code_text(std::string text) {
  std::string out;
  for (char c : text)
    if (c != '\r')
      out += c;
  if (size_t first = out.find('\n');
      first != std::string::npos && is_blank_text(std::string_view(out).substr(0, first)))
    out.erase(0, first + 1);
  if (size_t last = out.rfind('\n');
      last != std::string::npos && is_blank_text(std::string_view(out).substr(last)))
    out.erase(last);
  else if (is_blank_text(out))
    out.clear();
  return out;
}

// Prose: runs of white space (no-break spaces included) as one space.
std::string prose_text(std::string_view text) {
  std::string out;
  bool space = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i).starts_with(kNbsp)) {
      space = true;
      ++i;
      continue;
    }
    if (is_layout_space(text[i])) {
      space = true;
      continue;
    }
    if (space)
      out += ' ';
    space = false;
    out += text[i];
  }
  if (space)
    out += ' ';
  return out;
}

// A space just inside an inline element says what a space just outside it says:
// "a <c> b</c>" is "a <c>b</c>".
std::vector<Token> spaces_outside_inline_tags(std::vector<Token> tokens) {
  auto prose = [](const Token &t) { return t.is_text && !t.is_code; };
  auto inline_tag = [](const Token &t, bool end) {
    return !t.is_text && !t.is_block && t.text.starts_with("</") == end;
  };
  for (size_t i = 0; i < tokens.size(); ++i) {
    bool start = inline_tag(tokens[i], false), end = inline_tag(tokens[i], true);
    size_t inside = start ? i + 1 : i - 1, outside = start ? i - 1 : i + 1;
    if ((!start && !end) || (start && i + 1 == tokens.size()) || (end && i == 0) ||
        !prose(tokens[inside]))
      continue;
    std::string &in = tokens[inside].text;
    if (start ? !in.starts_with(' ') : !in.ends_with(' '))
      continue;
    if (start)
      in.erase(0, 1);
    else
      in.pop_back();
    bool has_outside = start ? i > 0 : i + 1 < tokens.size();
    if (has_outside && prose(tokens[outside])) {
      std::string &out = tokens[outside].text;
      if (start && !out.ends_with(' '))
        out += ' ';
      if (end && !out.starts_with(' '))
        out.insert(0, 1, ' ');
    } else {
      tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(start ? i : i + 1),
                    Token{true, false, false, " "});
      if (start)
        ++i;
    }
  }
  std::erase_if(tokens, [](const Token &t) { return t.is_text && t.text.empty(); });
  return tokens;
}

// What `xml` (one element, or plain text) says, as one text: tags with their attributes
// unescaped and sorted, text unescaped with its spaces as prose or code keeps them. None
// when it does not read.
std::optional<std::string> meaning(std::string_view xml, const FormatterOptions &options) {
  std::vector<Token> tokens;
  std::string text;
  size_t in_code = 0;
  auto flush = [&] {
    if (text.empty())
      return;
    tokens.push_back(
        {true, false, in_code > 0, in_code ? code_text(std::move(text)) : prose_text(text)});
    text.clear();
  };
  // A line break too: spaces at the end or the start of a line say nothing.
  auto is_block = [&](std::string_view name) {
    std::optional<TagFormat> f = options.tag_format(name);
    return !f || !f->is_inline() || name == "br";
  };
  auto is_code = [&](std::string_view name) {
    return options.tag_format(name)
        .value_or(TagFormat::inline_format())
        .is(BlockStyle::Kind::Preformatted);
  };
  auto tag = [&](const xml_tree::Event &ev, bool end) -> bool {
    flush();
    std::string t = end ? "</" : "<";
    t += ev.name();
    if (!end) {
      std::vector<std::pair<std::string, std::string>> attributes;
      xml_tree::AttributeReader reader(ev.attributes_text(), ev.attributes_offset());
      for (;;) {
        auto a = reader.next();
        if (!a)
          return false;
        if (!*a)
          break;
        auto value = xml_tree::unescape((*a)->raw_value);
        if (!value)
          return false;
        attributes.emplace_back(std::string((*a)->key), std::move(*value));
      }
      std::sort(attributes.begin(), attributes.end());
      for (const auto &[key, value] : attributes)
        t += " " + key + "=\"" + xml_tree::escape_xml(value) + "\"";
    }
    t += ">";
    tokens.push_back({false, is_block(ev.name()), false, std::move(t)});
    return true;
  };
  xml_tree::XmlReader reader(xml);
  for (;;) {
    auto ev = reader.next();
    if (!ev)
      return std::nullopt;
    switch (ev->kind) {
    case EventKind::Eof: {
      flush();
      tokens = spaces_outside_inline_tags(std::move(tokens));
      // Spaces beside a block tag, or at either end, lay the element out; they say nothing.
      std::string out;
      for (size_t i = 0; i < tokens.size(); ++i) {
        Token &t = tokens[i];
        if (t.is_text && !t.is_code) {
          if ((i == 0 || tokens[i - 1].is_block) && t.text.starts_with(' '))
            t.text.erase(0, 1);
          if ((i + 1 == tokens.size() || tokens[i + 1].is_block) && t.text.ends_with(' '))
            t.text.pop_back();
          out += xml_tree::escape_xml(t.text);
        } else if (t.is_text) {
          out += xml_tree::escape_xml(t.text);
        } else {
          out += t.text;
        }
      }
      return out;
    }
    case EventKind::Start:
      if (!tag(*ev, false))
        return std::nullopt;
      if (is_code(ev->name()))
        ++in_code;
      break;
    case EventKind::End:
      if (!tag(*ev, true))
        return std::nullopt;
      if (in_code && is_code(ev->name()))
        --in_code;
      break;
    case EventKind::Empty:
      if (!tag(*ev, false))
        return std::nullopt;
      (void)tag(*ev, true);
      break;
    case EventKind::Text: text += ev->content; break;
    case EventKind::GeneralRef: {
      auto r = xml_tree::unescape("&" + std::string(ev->content) + ";");
      if (!r)
        return std::nullopt;
      text += *r;
      break;
    }
    case EventKind::CData: text += ev->content; break;
    case EventKind::Comment:
    case EventKind::Decl:
    case EventKind::PI:
    case EventKind::DocType: break;
    }
  }
}

// One top-level element of a comment (or its whole plain text).
struct Item {
  std::string_view xml;
  std::string name;    // empty for plain text
  std::string meaning; // what it says
  std::string start;   // its start tag's meaning: the same element, maybe other words
  size_t first_line = 0, last_line = 0;
  bool own_lines = false; // nothing else stands on its lines
};

size_t line_of(std::string_view text, size_t offset) {
  return static_cast<size_t>(
      std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// Whether only white space stands between `offset` and the line break before it (or after
// it, `forward`).
bool alone_on_line(std::string_view text, size_t offset, bool forward) {
  if (forward) {
    size_t nl = text.find('\n', offset);
    return is_blank_text(
        text.substr(offset, nl == std::string_view::npos ? std::string_view::npos : nl - offset));
  }
  size_t nl = text.rfind('\n', offset == 0 ? 0 : offset - 1);
  size_t from = nl == std::string_view::npos || offset == 0 ? 0 : nl + 1;
  return is_blank_text(text.substr(from, offset - from));
}

// The top-level elements of `text`; plain text gives one item that stands for a summary.
// None when it does not read.
std::optional<std::vector<Item>> items_of(std::string_view text, const FormatterOptions &options) {
  std::vector<Item> items;
  bool plain = false;
  xml_tree::XmlReader reader(text);
  size_t depth = 0, begin = 0;
  std::string start;
  for (;;) {
    auto ev = reader.next();
    if (!ev)
      return std::nullopt;
    if (ev->kind == EventKind::Eof)
      break;
    bool closes = false;
    switch (ev->kind) {
    case EventKind::Start:
      if (depth++ == 0) {
        begin = ev->start;
        start = std::string(ev->name());
      }
      break;
    case EventKind::End:
      if (depth == 0)
        return std::nullopt;
      closes = --depth == 0;
      break;
    case EventKind::Empty:
      if (depth == 0) {
        begin = ev->start;
        start = std::string(ev->name());
        closes = true;
      }
      break;
    case EventKind::Text:
      if (depth == 0 && !is_blank_text(ev->content))
        plain = true;
      break;
    case EventKind::GeneralRef:
    case EventKind::CData:
      if (depth == 0)
        plain = true;
      break;
    default: break;
    }
    if (!closes)
      continue;
    Item item;
    item.xml = text.substr(begin, ev->end - begin);
    item.name = start;
    auto said = meaning(item.xml, options);
    if (!said)
      return std::nullopt;
    item.meaning = std::move(*said);
    item.start = item.meaning.substr(0, item.meaning.find('>') + 1);
    item.first_line = line_of(text, begin);
    item.last_line = item.first_line + line_of(item.xml, item.xml.size());
    item.own_lines = alone_on_line(text, begin, false) && alone_on_line(text, ev->end, true);
    items.push_back(std::move(item));
  }
  if (depth != 0)
    return std::nullopt;
  if (plain) {
    std::string summary = "<summary>" + std::string(text) + "</summary>";
    auto said = meaning(summary, options);
    if (!said)
      return std::nullopt;
    Item item;
    item.xml = text;
    item.meaning = std::move(*said);
    item.last_line = line_of(text, text.size());
    item.own_lines = true;
    return std::vector<Item>{std::move(item)};
  }
  return items;
}

// The source lines of `lines`, each with its line end.
std::vector<std::string_view> split_lines(std::string_view lines) {
  std::vector<std::string_view> out;
  while (!lines.empty()) {
    size_t nl = lines.find('\n');
    size_t n = nl == std::string_view::npos ? lines.size() : nl + 1;
    out.push_back(lines.substr(0, n));
    lines.remove_prefix(n);
  }
  return out;
}

// `line` (one source line) ended as the options say.
void append_line(std::string &out, std::string_view line, LineEnding ending) {
  if (line.ends_with('\n'))
    line.remove_suffix(1);
  if (line.ends_with('\r'))
    line.remove_suffix(1);
  out += line;
  out += line_ending_text(ending);
}

size_t line_count(std::string_view formatted) {
  return static_cast<size_t>(std::count(formatted.begin(), formatted.end(), '\n'));
}

} // namespace

Result<std::string> format_keeping_layout(std::string_view xml, const OldComment &old,
                                          const FormatContext &context,
                                          const FormatterOptions &options) {
  std::optional<std::vector<Item>> before = items_of(old.text, options);
  std::optional<std::vector<Item>> after = items_of(xml, options);
  std::vector<std::string_view> lines = split_lines(old.lines);
  if (!before || !after || lines.size() != line_count(old.text) + 1 ||
      (!after->empty() && after->front().name.empty()))
    return format_xml_doc(xml, context, options);
  if (before->size() == after->size() &&
      std::equal(before->begin(), before->end(), after->begin(),
                 [](const Item &a, const Item &b) { return a.meaning == b.meaning; })) {
    std::string out;
    for (std::string_view line : lines)
      append_line(out, line, options.line_ending);
    return out;
  }

  std::string out;
  std::vector<bool> used(before->size(), false);
  for (const Item &item : *after) {
    auto unused = [&](auto &&test) -> const Item * {
      for (size_t i = 0; i < before->size(); ++i)
        if (!used[i] && test((*before)[i])) {
          used[i] = true;
          return &(*before)[i];
        }
      return nullptr;
    };
    if (const Item *same =
            unused([&](const Item &o) { return o.own_lines && o.meaning == item.meaning; })) {
      for (size_t l = same->first_line; l <= same->last_line; ++l)
        append_line(out, lines[l], options.line_ending);
      continue;
    }
    auto formatted = format_xml_doc(item.xml, context, options);
    if (!formatted)
      return formatted;
    // An element that stood on one line stays on one while it fits.
    if (unused(
            [&](const Item &o) { return o.first_line == o.last_line && o.start == item.start; }) &&
        line_count(*formatted) > 1) {
      FormatterOptions one_line = options;
      auto table = std::make_shared<TagFormatTable>(options.tag_formats ? *options.tag_formats
                                                                        : TagFormatTable{});
      (*table)[compact_text::CompactText(item.name)] = TagFormat::compact();
      one_line.tag_formats = std::move(table);
      auto compact = format_xml_doc(item.xml, context, one_line);
      if (compact && line_count(*compact) == 1)
        formatted = std::move(compact);
    }
    out += *formatted;
  }
  return out;
}

} // namespace kestrine::xmldoc
