/*
 * Splits XML text into events on demand: next() looks at the byte at pos_, hands '<' to
 * read_markup() and '&' to read_reference(), and takes anything else as text up to the next of the
 * two. Event contents are slices of the input, which must outlive them. Start tags push their name
 * on open_ and end tags pop it; end-tag matching and read_to_end() both rest on that stack. A
 * failure in next() still moves pos_ past its starting byte, so reading can go on after an error.
 * Attribute syntax and the meaning of references are not checked here.
 */
#include "xml_tree/xml_reader.h"

#include <fmt/format.h>

namespace xml_tree {

// Bytes from 0x80 up count as name bytes without being decoded, so a name in UTF-8 passes whole.
// Callers cast to unsigned char first, because character classes are told apart by unsigned value.
bool is_name_start_byte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

bool is_name_byte(unsigned char c) {
  return is_name_start_byte(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Needs pos <= text.size(); past that the unsigned subtraction would wrap and the length check
// would pass.
bool starts_with_at(std::string_view text, size_t pos, std::string_view prefix) {
  return text.size() - pos >= prefix.size() && text.compare(pos, prefix.size(), prefix) == 0;
}

bool valid_name(std::string_view name) {
  if (name.empty() || !is_name_start_byte(static_cast<unsigned char>(name[0])))
    return false;
  for (char c : name)
    if (!is_name_byte(static_cast<unsigned char>(c)))
      return false;
  return true;
}

/// A short, printable form of `name` for messages.
std::string shown(std::string_view name) {
  constexpr size_t kMaxShown = 40;
  std::string out;
  // The loop variable is unsigned so that bytes above 0x7F are not taken for negative values below
  // 0x20 and escaped. The limit counts input bytes, so a name of 40 control bytes prints as 160
  // characters.
  for (unsigned char c : name.substr(0, kMaxShown)) {
    if (c < 0x20 || c == 0x7F)
      out += fmt::format("\\x{:02X}", c);
    else
      out += static_cast<char>(c);
  }
  if (name.size() > kMaxShown)
    out += "...";
  return out;
}

} // namespace

XmlReader::XmlReader(std::string_view text) : text_(text) {
  // The mark is skipped, not cut off, so event offsets still count its three bytes.
  if (text_.starts_with(kBom))
    pos_ = kBom.size();
}

// The error's offset and the place where reading goes on are separate: the message points at the
// start of the bad construct, while pos_ moves beyond it.
ReadResult XmlReader::fail_at(size_t offset, size_t resume, std::string message) {
  pos_ = resume;
  return std::unexpected(XmlError{offset, std::move(message)});
}

ReadResult XmlReader::next() {
  // Eof comes back on every further call, even with elements still open; read_to_end() turns that
  // case into an error.
  if (pos_ >= text_.size())
    return Event{EventKind::Eof, {}, text_.size(), text_.size(), 0};
  char c = text_[pos_];
  if (c == '<')
    return read_markup();
  if (c == '&')
    return read_reference();
  size_t start = pos_;
  size_t end = start;
  while (end < text_.size() && text_[end] != '<' && text_[end] != '&')
    ++end;
  pos_ = end;
  return Event{EventKind::Text, text_.substr(start, end - start), start, end, 0};
}

// Accepts '&', an optional '#', one or more name bytes and ';', and returns what lies between '&'
// and ';', so "&#65;" yields "#65". Only the form is checked: neither the digits nor the entity
// name are looked up. On failure just the '&' is passed over, and the rest is read again as text.
ReadResult XmlReader::read_reference() {
  size_t start = pos_;
  size_t p = start + 1;
  if (p < text_.size() && text_[p] == '#')
    ++p;
  size_t name_begin = p;
  while (p < text_.size() && is_name_byte(static_cast<unsigned char>(text_[p])))
    ++p;
  // A '#' moved name_begin one further, to start + 2. Such references skip the name-start check,
  // which a digit would fail.
  bool numeric = name_begin > start + 1;
  bool ok = p > name_begin && p < text_.size() && text_[p] == ';' &&
            (numeric || is_name_start_byte(static_cast<unsigned char>(text_[name_begin])));
  if (!ok)
    return fail_at(start, start + 1,
                   "Unescaped '&': a reference must have the form &name; or &#number;");
  pos_ = p + 1;
  return Event{EventKind::GeneralRef, text_.substr(start + 1, p - start - 1), start, pos_, 0};
}

ReadResult XmlReader::read_markup() {
  size_t start = pos_;
  // The search starts after the opening delimiter, so its own characters can't serve as the close:
  // "<!---->" is an empty comment, while "<!-->" is not closed by its own dashes. Without a close,
  // the rest of the input is consumed.
  auto delimited = [&](size_t open_len, std::string_view close, EventKind kind,
                       const char *what) -> ReadResult {
    size_t found = text_.find(close, start + open_len);
    if (found == std::string_view::npos)
      return fail_at(start, text_.size(), fmt::format("Unclosed {}", what));
    pos_ = found + close.size();
    return Event{kind, text_.substr(start + open_len, found - start - open_len), start, pos_, 0};
  };

  if (starts_with_at(text_, start, "<!--"))
    return delimited(4, "-->", EventKind::Comment, "comment");
  if (starts_with_at(text_, start, "<![CDATA["))
    return delimited(9, "]]>", EventKind::CData, "CDATA section");
  if (starts_with_at(text_, start, "<!DOCTYPE")) {
    // Runs to the first '>' outside quotes and outside the internal subset.
    char quote = 0;
    int brackets = 0;
    for (size_t p = start + 9; p < text_.size(); ++p) {
      char c = text_[p];
      // Inside quotes only the same quote character counts, so a '>' or bracket in an entity value
      // doesn't end the declaration or change the depth.
      if (quote) {
        if (c == quote)
          quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '[') {
        ++brackets;
      } else if (c == ']') {
        if (brackets > 0)
          --brackets;
      } else if (c == '>' && brackets == 0) {
        pos_ = p + 1;
        return Event{EventKind::DocType, text_.substr(start + 9, p - start - 9), start, pos_, 0};
      }
    }
    return fail_at(start, text_.size(), "Unclosed DOCTYPE");
  }
  // Must come after the comment, CDATA and DOCTYPE checks, which share this prefix.
  if (starts_with_at(text_, start, "<!"))
    return fail_at(start, start + 2, "Unknown markup after '<!'");
  if (starts_with_at(text_, start, "<?")) {
    auto ev = delimited(2, "?>", EventKind::PI, "processing instruction");
    if (!ev)
      return ev;
    std::string_view body = ev->content;
    size_t target_len = 0;
    while (target_len < body.size() && !is_xml_space(body[target_len]))
      ++target_len;
    std::string_view target = body.substr(0, target_len);
    // delimited() has already moved pos_ past "?>", so reading resumes after the whole
    // instruction.
    if (!valid_name(target))
      return fail_at(start, pos_,
                     fmt::format("Invalid processing instruction target '{}'", shown(target)));
    // The whole target is compared, so "xml-stylesheet" stays a PI. The content keeps the target,
    // and name_length tells where it ends.
    if (target == "xml")
      ev->kind = EventKind::Decl;
    ev->name_length = target_len;
    return ev;
  }
  if (starts_with_at(text_, start, "</")) {
    size_t gt = text_.find('>', start + 2);
    if (gt == std::string_view::npos)
      return fail_at(start, text_.size(), "Unclosed end tag");
    pos_ = gt + 1;
    std::string_view inner = text_.substr(start + 2, gt - start - 2);
    size_t name_len = 0;
    while (name_len < inner.size() && !is_xml_space(inner[name_len]))
      ++name_len;
    std::string_view name = inner.substr(0, name_len);
    // Only whitespace may follow the name: "</a >" is accepted, "</a b>" is not. This failure and
    // the next two leave open_ as it was.
    for (size_t i = name_len; i < inner.size(); ++i)
      if (!is_xml_space(inner[i]))
        return fail_at(start, pos_, fmt::format("Invalid end tag '</{}>'", shown(inner)));
    if (!valid_name(name))
      return fail_at(start, pos_, fmt::format("Invalid end tag name '{}'", shown(name)));
    if (open_.empty())
      return fail_at(start, pos_,
                     fmt::format("Unexpected end tag </{}>: no element is open", shown(name)));
    // A mismatch still pops the open element, so a caller that reads on sees it as closed. With
    // check_end_names_ off, an end tag with any valid name closes the innermost element.
    if (check_end_names_ && open_.back() != name) {
      std::string message = fmt::format("Mismatched end tag: expected </{}>, found </{}>",
                                        shown(open_.back()), shown(name));
      open_.pop_back();
      return fail_at(start, pos_, std::move(message));
    }
    open_.pop_back();
    return Event{EventKind::End, name, start, pos_, name.size()};
  }

  // Start or empty-element tag: runs to the first '>' outside quoted values.
  char quote = 0;
  size_t gt = std::string_view::npos;
  for (size_t p = start + 1; p < text_.size(); ++p) {
    char c = text_[p];
    if (quote) {
      if (c == quote)
        quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      gt = p;
      break;
    }
  }
  if (gt == std::string_view::npos)
    return fail_at(start, text_.size(), "Unclosed tag");
  pos_ = gt + 1;
  // For a ten-byte tag such as <a x="1"/> at offset 0, gt is 9 and the content is the 7 bytes
  // between '<' and '/'. Dropping the slash here lets the writer add it back for Empty events.
  bool empty = gt > start + 1 && text_[gt - 1] == '/';
  std::string_view inner = text_.substr(start + 1, gt - start - 1 - (empty ? 1 : 0));
  size_t name_len = 0;
  while (name_len < inner.size() && !is_xml_space(inner[name_len]) && inner[name_len] != '/')
    ++name_len;
  std::string_view name = inner.substr(0, name_len);
  if (!valid_name(name))
    return fail_at(start, pos_, fmt::format("Invalid tag name '{}'", shown(name)));
  // An empty element never goes on open_, since no end tag will pop it.
  if (empty)
    return Event{EventKind::Empty, inner, start, pos_, name_len};
  open_.push_back(name);
  return Event{EventKind::Start, inner, start, pos_, name_len};
}

std::expected<ContentRange, XmlError> XmlReader::read_to_end() {
  if (open_.empty())
    return std::unexpected(XmlError{pos_, "No open element to read to its end"});
  // Elements are told apart by depth, not by name, so a nested element of the same name doesn't
  // end the range. In "<a><a></a></a>", called after the first start tag, depth is 1; the inner
  // end tag brings the stack back to 1 and reading goes on, the outer one brings it to 0 and the
  // range is 3 to 10. Content read before the call is not in the range.
  size_t depth = open_.size();
  std::string_view name = open_.back();
  size_t begin = pos_;
  for (;;) {
    auto ev = next();
    if (!ev)
      return std::unexpected(std::move(ev.error()));
    if (ev->kind == EventKind::Eof)
      return std::unexpected(
          XmlError{text_.size(), fmt::format("Missing end tag for element '{}'", shown(name))});
    if (ev->kind == EventKind::End && open_.size() < depth)
      return ContentRange{begin, ev->start};
  }
}

} // namespace xml_tree
