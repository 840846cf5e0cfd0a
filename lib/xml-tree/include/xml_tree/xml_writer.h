// Writing XML events and markup into a text buffer.
//
// Events read by `XmlReader` are written back as they were read, so a pass that copies
// every event reproduces its input; new markup is built piece by piece, with attribute
// values and text escaped:
//
//   XmlWriter w(out);
//   w.start_tag("see");
//   w.attribute("cref", "TList<T>");   // <see cref="TList&lt;T&gt;"
//   w.close_empty();                   // />
//
// The writer adds no indentation or line breaks of its own.
#pragma once

#include <string>
#include <string_view>

#include "xml_tree/xml_reader.h"

namespace xml_tree {

class XmlWriter {
public:
  /// Appends to `out`, which must outlive the writer.
  explicit XmlWriter(std::string &out) : out_(out) {}

  /// The event's markup exactly as it stood in the input (Eof writes nothing).
  void write_event(const Event &event);

  /// "<name"; follow with attributes, then `close_start` or `close_empty`.
  void start_tag(std::string_view name);
  /// ` key="value"` with the value escaped for a double-quoted attribute.
  void attribute(std::string_view key, std::string_view value);
  /// ` key="raw"`, the value written as given (it must already be escaped).
  void raw_attribute(std::string_view key, std::string_view raw_value);
  void close_start() { out_ += '>'; }
  void close_empty() { out_ += "/>"; }
  void end_tag(std::string_view name);
  /// Character data, escaped.
  void text(std::string_view text);
  void raw(std::string_view markup) { out_ += markup; }

private:
  std::string &out_;
};

} // namespace xml_tree
