#include "kestrine/xmldoc/format_xml_doc.h"

#include <vector>

#include <fmt/format.h>

#include "support/log.h"
#include "support/xml_escape.h"
#include "kestrine/xmldoc/comment_writer.h"
#include "kestrine/xmldoc/relative_path.h"
#include "xml_tree/attribute_reader.h"
#include "xml_tree/unescape.h"
#include "xml_tree/xml_reader.h"

namespace kestrine::xmldoc {

namespace {

using xml_tree::Event;
using xml_tree::EventKind;
using xml_tree::ReadResult;
using xml_tree::XmlReader;

constexpr std::string_view kLogTarget = "kestrine_xmldoc::fmt";
constexpr std::string_view kNoBreakSpace = "\xC2\xA0";
constexpr size_t kMaxDepth = 1024;

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

bool is_ascii_punct(char c) {
  return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) ||
         (c >= 123 && c <= 126);
}

/// The run with every NO-BREAK SPACE made a plain space; copies only when one is there.
void replace_no_break_spaces(std::string &run) {
  size_t at = run.find(kNoBreakSpace);
  if (at == std::string::npos)
    return;
  std::string out;
  out.reserve(run.size());
  size_t from = 0;
  while (at != std::string::npos) {
    out.append(run, from, at - from);
    out += ' ';
    from = at + kNoBreakSpace.size();
    at = run.find(kNoBreakSpace, from);
  }
  out.append(run, from);
  run = std::move(out);
}

std::unexpected<Error> reader_error(const xml_tree::XmlError &e) {
  return std::unexpected(e.to_error());
}

class Formatter {
public:
  Formatter(std::string_view xml, const FormatContext &context, const FormatterOptions &options)
      : xml_(xml), context_(context), options_(options), reader_(xml),
        writer_(options.max_line_length, context.line_prefix, {0, options.indent},
                options.line_ending) {}

  Result<std::string> run() {
    for (;;) {
      ReadResult ev = take();
      if (!ev)
        return reader_error(ev.error());
      Result<void> ok;
      switch (ev->kind) {
      case EventKind::Start: ok = ev->name() == "br" ? start_br() : start_tag(*ev); break;
      case EventKind::End: ok = end_tag(*ev); break;
      case EventKind::Empty: ok = empty_tag(*ev); break;
      case EventKind::Text: ok = text(*ev); break;
      case EventKind::GeneralRef:
        if (open_formats_.empty()) {
          skip();
        } else {
          ok = text(*ev);
        }
        break;
      case EventKind::CData: return std::unexpected(Error("Xml CDATA not supported yet"));
      case EventKind::Comment: return std::unexpected(Error("Xml Comment not supported yet"));
      case EventKind::Decl:
      case EventKind::PI:
      case EventKind::DocType: skip(); break;
      case EventKind::Eof:
        if (writer_.has_content())
          writer_.new_line();
        return std::move(writer_).take();
      }
      if (!ok)
        return std::unexpected(std::move(ok.error()));
    }
  }

private:
  ReadResult take() {
    if (lookahead_) {
      ReadResult ev = std::move(*lookahead_);
      lookahead_.reset();
      return ev;
    }
    return reader_.next();
  }

  void skip() { pending_space_ = after_inline_ = last_was_flow_ = false; }

  /// Whether an inline tag follows text or an inline element with no whitespace between
  /// them; it is then never moved to the next line, since the line break would put
  /// whitespace into the text.
  bool touches_text(bool is_inline) const {
    return is_inline && !pending_space_ && writer_.has_content() && last_was_flow_;
  }

  Result<void> start_tag(const Event &ev) {
    // Each level indents every line below it, so deep nesting would grow the output
    // with the square of the input.
    if (open_formats_.size() >= kMaxDepth)
      return fail("Elements nested deeper than {} levels", kMaxDepth);
    std::string_view name = ev.name();
    TagFormat f = options_.tag_format(name).value_or(TagFormat::expanded(true));
    auto attributes = attribute_text(ev);
    if (!attributes)
      return std::unexpected(std::move(attributes.error()));
    bool space = pending_space_ && f.is_inline() && writer_.has_content();
    // A tag is never broken: it moves to the next line whole, attributes and all.
    size_t need = name.size() + attributes->size() + 2 + (space ? 1 : 0);
    if (!touches_text(f.is_inline()) && writer_.exceeds(need))
      writer_.new_line();
    else if (space)
      writer_.put_char(' ');
    writer_.put_char('<');
    writer_.write_str(name);
    writer_.write_str(*attributes);
    writer_.put_char('>');
    if (f.is(BlockStyle::Kind::Preformatted))
      return preformatted(name);
    if (f.is(BlockStyle::Kind::Expanded)) {
      writer_.new_line();
      if (f.style.indent)
        writer_.set_level(writer_.level() + 1);
    }
    open_formats_.push_back(f);
    pending_space_ = after_inline_ = false;
    last_was_flow_ = f.is_inline();
    return {};
  }

  Result<void> start_br() {
    if (auto range = reader_.read_to_end(); !range)
      return reader_error(range.error());
    if (writer_.exceeds(6 + (pending_space_ ? 1 : 0)))
      writer_.new_line();
    if (pending_space_ && writer_.has_content())
      writer_.put_char(' ');
    writer_.write_str("<br />");
    writer_.new_line();
    last_was_flow_ = false;
    return {};
  }

  Result<void> preformatted(std::string_view name) {
    auto range = reader_.read_to_end();
    if (!range)
      return reader_error(range.error());
    std::string_view raw = xml_.substr(range->begin, range->end - range->begin);
    uint16_t level = writer_.level();
    writer_.set_level(0);
    while (!raw.empty()) {
      size_t nl = raw.find('\n');
      // The indentation before the end tag is no line of its own: copying it would add
      // a line each time a formatted comment is formatted again.
      if (nl == std::string_view::npos && raw.find_first_not_of(" \t") == std::string_view::npos)
        break;
      std::string_view line = nl == std::string_view::npos ? raw : raw.substr(0, nl);
      raw.remove_prefix(nl == std::string_view::npos ? raw.size() : nl + 1);
      if (nl != std::string_view::npos && line.ends_with('\r'))
        line.remove_suffix(1);
      writer_.write_str(line);
      writer_.new_line();
    }
    writer_.set_level(level);
    writer_.write_str("</");
    writer_.write_str(name);
    writer_.put_char('>');
    writer_.new_line();
    pending_space_ = after_inline_ = last_was_flow_ = false;
    return {};
  }

  Result<void> end_tag(const Event &ev) {
    std::string_view name = ev.name();
    if (open_formats_.empty())
      return fail("Unexpected end tag: QName(\"{}\")", name);
    TagFormat f = open_formats_.back();
    open_formats_.pop_back();
    if (f.is(BlockStyle::Kind::Expanded)) {
      if (writer_.has_content())
        writer_.new_line();
      if (f.style.indent && writer_.level() > 0)
        writer_.set_level(writer_.level() - 1);
    }
    if (writer_.exceeds(name.size() + 3))
      writer_.new_line();
    writer_.write_str("</");
    writer_.write_str(name);
    writer_.put_char('>');
    if (f.is_inline()) {
      after_inline_ = true;
    } else {
      writer_.new_line();
      after_inline_ = false;
    }
    last_was_flow_ = f.is_inline();
    pending_space_ = false;
    return {};
  }

  Result<void> empty_tag(const Event &ev) {
    std::string_view name = ev.name();
    auto f = options_.tag_format(name);
    bool inline_like = !f || f->is_inline();
    after_inline_ = inline_like;
    bool touches = touches_text(inline_like);
    auto attributes = attribute_text(ev);
    if (!attributes)
      return std::unexpected(std::move(attributes.error()));
    if (pending_space_ && inline_like && writer_.has_content())
      writer_.put_char(' ');
    if (!touches && writer_.exceeds(name.size() + attributes->size() + 4))
      writer_.new_line();
    writer_.put_char('<');
    writer_.write_str(name);
    writer_.write_str(*attributes);
    writer_.write_str(" />");
    if (name == "br")
      writer_.new_line();
    last_was_flow_ = inline_like && name != "br";
    pending_space_ = false;
    return {};
  }

  Result<std::string> image_source(std::string_view raw, size_t offset) {
    auto decoded = xml_tree::unescape(raw, offset);
    if (!decoded)
      return reader_error(decoded.error());
    std::string value =
        xml_writer::escape_attr_value(utils::relative_path(*decoded, *context_.image_base)).str();
    for (char &c : value)
      if (c == '\\')
        c = '/';
    return value;
  }

  /// A raw value made fit to stand between double quotes on one comment line: a '"'
  /// (possible when the source quoted with apostrophes) and line breaks and tabs
  /// become references, which the tree reads back as the same characters.
  static std::string quotable(std::string value) {
    if (value.find_first_of("\"\t\n\r") == std::string::npos)
      return value;
    std::string out;
    out.reserve(value.size() + 8);
    for (char c : value) {
      switch (c) {
      case '"': out += "&quot;"; break;
      case '\t': out += "&#x9;"; break;
      case '\n': out += "&#xA;"; break;
      case '\r': out += "&#xD;"; break;
      default: out += c;
      }
    }
    return out;
  }

  /// The attributes of a start or empty tag as written: each with one space before it.
  Result<std::string> attribute_text(const Event &ev) {
    xml_tree::AttributeReader attrs(ev.attributes_text(), ev.attributes_offset());
    bool is_img = ev.name() == "img" && context_.image_base;
    std::string out;
    for (;;) {
      auto attr = attrs.next();
      if (!attr)
        return reader_error(attr.error());
      if (!*attr)
        return out;
      std::string_view key = (*attr)->key;
      std::string value((*attr)->raw_value);
      if (is_img && key == "src") {
        auto converted = image_source((*attr)->raw_value, (*attr)->offset);
        if (!converted)
          return std::unexpected(std::move(converted.error()));
        value = std::move(*converted);
      }
      value = quotable(std::move(value));
      out += ' ';
      out += key;
      out += "=\"";
      out += value;
      out += '"';
    }
  }

  void append_piece(std::string &run, const Event &ev) {
    if (ev.kind == EventKind::GeneralRef) {
      run += '&';
      run += ev.content;
      run += ';';
    } else {
      run += ev.content;
    }
  }

  Result<void> text(const Event &first) {
    if (open_formats_.empty() && first.kind == EventKind::Text) {
      for (char c : first.content)
        if (!is_ascii_space(c)) {
          std::string bytes;
          for (unsigned char b : first.content) {
            if (!bytes.empty())
              bytes += ", ";
            bytes += std::to_string(b);
          }
          return fail("Unexpected text: [{}]", bytes);
        }
      return {};
    }
    std::string run;
    append_piece(run, first);
    for (;;) {
      ReadResult ev = reader_.next();
      if (!ev)
        return reader_error(ev.error());
      if (ev->kind != EventKind::Text && ev->kind != EventKind::GeneralRef) {
        lookahead_ = std::move(ev);
        break;
      }
      append_piece(run, *ev);
    }
    replace_no_break_spaces(run);
    std::string_view rest = run;
    bool punct = false;
    // Punctuation sticks to what stands before it on the line; on a fresh line there is
    // nothing to stick to, and the run is laid out as it would be after whitespace.
    if (!rest.empty() && is_ascii_punct(rest[0]) && rest[0] != '&' && writer_.has_content()) {
      writer_.put_char(rest[0]);
      rest.remove_prefix(1);
      punct = true;
    }
    bool lead = after_inline_ && !rest.empty() && is_ascii_space(rest[0]) && writer_.has_content();
    // A first word that touches the inline element or the punctuation before it is never
    // moved to the next line: the line break would put whitespace into the text.
    bool glued = (punct || after_inline_) && !rest.empty() && !is_ascii_space(rest[0]) &&
                 writer_.has_content();
    size_t i = 0;
    while (i < rest.size()) {
      while (i < rest.size() && is_ascii_space(rest[i]))
        ++i;
      if (i == rest.size())
        break;
      size_t j = i;
      while (j < rest.size() && !is_ascii_space(rest[j]))
        ++j;
      std::string_view word = rest.substr(i, j - i);
      if (glued)
        glued = false;
      else if (writer_.exceeds(word.size() + (lead ? 1 : 0)))
        writer_.new_line();
      else if (lead)
        writer_.put_char(' ');
      writer_.write_str(word);
      lead = true; // every later word of the run is separated by one space
      i = j;
    }
    pending_space_ = !rest.empty() && is_ascii_space(rest.back()) && writer_.has_content();
    after_inline_ = false;
    last_was_flow_ = true;
    return {};
  }

  std::string_view xml_;
  const FormatContext &context_;
  const FormatterOptions &options_;
  XmlReader reader_;
  writer::CommentWriter writer_;
  std::vector<TagFormat> open_formats_;
  bool pending_space_ = false;
  bool after_inline_ = false;
  bool last_was_flow_ = false; // the last item was text or an inline element
  std::optional<ReadResult> lookahead_;
};

} // namespace

Result<std::string> format_xml_doc(std::string_view xml, const FormatContext &context,
                                   const FormatterOptions &options) {
  if (log_enabled(Level::Debug, kLogTarget))
    log::debug(kLogTarget, "Format the xml doc: {}\n{}", xml, display(options));
  auto out = Formatter(xml, context, options).run();
  if (out)
    log::debug(kLogTarget, "Formatted doc: {}", *out);
  return out;
}

} // namespace kestrine::xmldoc
