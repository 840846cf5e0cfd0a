/*
 * Writes indented XML into one string buffer. The state remembers what was written last, which
 * decides whether a start tag still needs its '>' and whether an end tag is indented. A start tag
 * stays unfinished so that attributes can follow, and the next text, markup, child or end call
 * completes it.
 */
#include "quillstone/render/html/xml_writer.h"

#include "support/fatal.h"
#include "xml_tree/xml_writer.h"

namespace quillstone::render::html {

void XmlWriter::clear() {
  buffer_.clear();
  open_.clear();
  state_ = State::Start;
}

void XmlWriter::write_indent() {
  switch (indent_.kind) {
  case IndentKind::None: break;
  case IndentKind::Spaces: buffer_.append(size_t{indent_.width} * indent_.level, ' '); break;
  case IndentKind::Tabs: buffer_.append(indent_.level, '\t'); break;
  }
}

void XmlWriter::close_start_tag() {
  if (state_ == State::Element || state_ == State::Attribute)
    buffer_ += '>';
}

void XmlWriter::start_element(std::string_view name) {
  if (state_ == State::Element || state_ == State::Attribute)
    buffer_ += ">\n";
  else if (!buffer_.empty())
    buffer_ += '\n';
  // The first element stays at the current level; the level rises only for an element inside
  // another.
  if (!open_.empty())
    ++indent_.level;
  write_indent();
  xml_tree::XmlWriter(buffer_).start_tag(name);
  // Stores a position instead of a view, because the buffer may reallocate as it grows. This needs
  // start_tag to leave the name as the last bytes written.
  open_.push_back({buffer_.size() - name.size(), name.size()});
  state_ = State::Element;
}

void XmlWriter::attribute(std::string_view name, std::string_view value) {
  KESTRINE_ASSERT(state_ == State::Element || state_ == State::Attribute,
                  "XmlWriter::attribute: expected the state Element or Attribute");
  xml_tree::XmlWriter(buffer_).attribute(name, value);
  state_ = State::Attribute;
}

void XmlWriter::text(std::string_view text) {
  close_start_tag();
  xml_tree::XmlWriter(buffer_).text(text);
  state_ = State::Text;
}

void XmlWriter::raw(std::string_view markup) {
  if (state_ == State::Element || state_ == State::Attribute) {
    buffer_ += '>';
    state_ = State::Text;
  }
  buffer_ += markup;
}

void XmlWriter::end_element() {
  KESTRINE_ASSERT(!open_.empty(), "XmlWriter::end_element: no element is open");
  NameRange name = open_.back();
  open_.pop_back();
  // After text the end tag follows on the same line, since an indent there would become part of
  // the content.
  if (state_ == State::Element || state_ == State::Attribute)
    buffer_ += '>';
  else if (state_ == State::End)
    write_indent();
  buffer_ += "</";
  buffer_.append(buffer_, name.start, name.length);
  buffer_ += ">\n";
  if (indent_.level > 0)
    --indent_.level;
  state_ = State::End;
}

void XmlWriter::element_with_text(std::string_view name, std::string_view text) {
  start_element(name);
  this->text(text);
  end_element();
}

// Closes what is still open, innermost first. The result refers to the writer's own buffer, so
// later writes or clear() change it.
const std::string &XmlWriter::finish() {
  while (!open_.empty())
    end_element();
  return buffer_;
}

} // namespace quillstone::render::html
