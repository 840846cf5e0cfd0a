// A pull reader of XML text that hands out one event at a time.
//
// The reader works on the caller's text and never copies it: every event is a view into
// the input with its byte range, so the caller keeps the text alive while it reads.
// References in text are events of their own, never folded into the text around them:
//
//   XmlReader r("<p a='1'>x &amp; y</p>");
//   r.next()  // Start "p", attributes " a='1'"
//   r.next()  // Text "x "
//   r.next()  // GeneralRef "amp"
//   r.next()  // Text " y"
//   r.next()  // End "p"
//   r.next()  // Eof
//
// It reads fragments: any number of top-level elements, and text between them. It checks
// markup syntax, that every end tag closes the innermost open element, and the syntax of
// references; it neither validates character data nor expands anything. After an error
// the next call reads on behind the faulty construct, so a caller may collect several.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "xml_tree/xml_error.h"

namespace xml_tree {

enum class EventKind : uint8_t {
  Start,      // <name attrs>
  End,        // </name>
  Empty,      // <name attrs/>
  Text,       // character data up to the next '<' or '&'
  CData,      // <![CDATA[content]]>
  Comment,    // <!--content-->
  Decl,       // <?xml content?>
  PI,         // <?target content?>
  DocType,    // <!DOCTYPE content>
  GeneralRef, // &name; or &#number; (content is the name, '#' included)
  Eof,
};

struct Event {
  EventKind kind = EventKind::Eof;
  /// Start and Empty: the tag text between '<' and '>' (or "/>"); End: the name; Text:
  /// the raw text; CData, Comment, PI, Decl, DocType: what lies inside the delimiters;
  /// GeneralRef: the name between '&' and ';'.
  std::string_view content;
  /// Byte range of the whole event in the input.
  size_t start = 0;
  size_t end = 0;
  /// Start, Empty and End: length of the tag name at the front of `content`.
  size_t name_length = 0;

  std::string_view name() const { return content.substr(0, name_length); }
  /// Start and Empty: the raw attribute text after the name (leading whitespace kept).
  std::string_view attributes_text() const { return content.substr(name_length); }
  /// Byte offset of `attributes_text()` in the input.
  size_t attributes_offset() const { return start + 1 + name_length; }
};

using ReadResult = std::expected<Event, XmlError>;

/// Byte range [begin, end) of an element's content.
struct ContentRange {
  size_t begin = 0;
  size_t end = 0;
};

class XmlReader {
public:
  /// Reads `text`, skipping a UTF-8 byte-order mark at its very start.
  explicit XmlReader(std::string_view text);

  /// The next event; Eof at the end and on every call after it. Elements still open at
  /// the end are not reported (the caller sees them on its own stack).
  ReadResult next();

  /// Called right after a Start event: reads up to and including the end tag that
  /// closes it and gives the range of everything between the two tags. Fails on any
  /// reader error inside and when the input ends first.
  std::expected<ContentRange, XmlError> read_to_end();

  /// Whether end tags must name the innermost open element (default true). Off, an end
  /// tag closes the innermost open element whatever it names.
  void set_check_end_names(bool on) { check_end_names_ = on; }

  /// The whole input, BOM included.
  std::string_view input() const { return text_; }
  /// Byte offset where the next event starts.
  size_t position() const { return pos_; }
  /// Number of elements open at this point.
  size_t depth() const { return open_.size(); }

private:
  ReadResult read_markup();
  ReadResult read_reference();
  ReadResult fail_at(size_t offset, size_t resume, std::string message);

  std::string_view text_;
  size_t pos_ = 0;
  bool check_end_names_ = true;
  std::vector<std::string_view> open_; // names of the open elements, innermost last
};

/// XML name rules, applied to UTF-8 bytes: a name starts with an ASCII letter, '_', ':'
/// or any non-ASCII byte and goes on with those, digits, '-' and '.'.
bool is_name_start_byte(unsigned char c);
bool is_name_byte(unsigned char c);
/// Space, tab, line feed and carriage return.
inline bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

} // namespace xml_tree
