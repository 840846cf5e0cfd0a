// A small streaming XML writer for API XML topic documents: elements, attributes,
// escaped text and raw markup, indented, into one reusable text buffer.
//
//   XmlWriter w;
//   w.start_element("topic");
//   w.element_with_text("a", "1");
//   w.element_with_text("b", "2");
//   w.finish()  ->  "<topic>\n    <a>1</a>\n\n    <b>2</b>\n</topic>\n"
//
// The indentation and the open elements over the markup of `xml_tree::XmlWriter`. No
// XML declaration, single line feeds, an empty element always written as a start and
// an end tag. Open element names are kept as byte ranges of the buffer, so writing
// allocates nothing but the buffer's growth.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillstone::render::html {

class XmlWriter {
public:
  enum class IndentKind : uint8_t { None, Spaces, Tabs };
  struct Indent {
    IndentKind kind = IndentKind::Spaces;
    uint8_t width = 4;
    uint16_t level = 0;
  };
  enum class State : uint8_t {
    Start,     ///< nothing written since creation or `clear`
    Element,   ///< a start tag is open, without attributes
    Attribute, ///< a start tag is open, with attributes
    Text,      ///< character data or the ">" of a start tag came last
    End,       ///< an end tag came last
  };

  XmlWriter() = default;
  explicit XmlWriter(Indent indent) : indent_(indent) {}

  /// Empties the buffer and the open elements; keeps the memory and the indentation.
  void clear();
  /// "<name", left open for attributes.
  void start_element(std::string_view name);
  /// ` name="value"`, the value escaped. Stops the program unless a start tag is open.
  void attribute(std::string_view name, std::string_view value);
  /// Escaped character data.
  void text(std::string_view text);
  /// Markup written unchanged.
  void raw(std::string_view markup);
  /// The end tag of the innermost open element; stops the program when none is open.
  void end_element();
  void element_with_text(std::string_view name, std::string_view text);
  /// Closes every open element and gives the text; the writer stays usable after `clear`.
  const std::string &finish();

  State state() const { return state_; }
  const std::string &buffer() const { return buffer_; }

private:
  void write_indent();
  void close_start_tag();

  struct NameRange {
    size_t start;
    size_t length;
  };
  std::string buffer_;
  std::vector<NameRange> open_;
  Indent indent_;
  State state_ = State::Start;
};

} // namespace quillstone::render::html
