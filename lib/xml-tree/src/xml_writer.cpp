/*
 * Appends XML to out_, either by putting the delimiters back around an event's content or by
 * building tags and text from plain strings. Event content is copied as it stands, while
 * attribute() and text() escape their values first.
 */
#include "xml_tree/xml_writer.h"

#include "support/xml_escape.h"

namespace xml_tree {

void XmlWriter::write_event(const Event &e) {
  switch (e.kind) {
  case EventKind::Start:
    out_ += '<';
    out_ += e.content;
    out_ += '>';
    break;
  case EventKind::Empty:
    out_ += '<';
    out_ += e.content;
    out_ += "/>";
    break;
  case EventKind::End: end_tag(e.content); break;
  case EventKind::Text: out_ += e.content; break;
  case EventKind::CData:
    out_ += "<![CDATA[";
    out_ += e.content;
    out_ += "]]>";
    break;
  case EventKind::Comment:
    out_ += "<!--";
    out_ += e.content;
    out_ += "-->";
    break;
  case EventKind::Decl:
  case EventKind::PI:
    out_ += "<?";
    out_ += e.content;
    out_ += "?>";
    break;
  case EventKind::DocType:
    out_ += "<!DOCTYPE";
    out_ += e.content;
    out_ += '>';
    break;
  case EventKind::GeneralRef:
    out_ += '&';
    out_ += e.content;
    out_ += ';';
    break;
  case EventKind::Eof: break;
  }
}

// Leaves the tag open so that attributes can follow; the closing '>' or "/>" is not added here.
void XmlWriter::start_tag(std::string_view name) {
  out_ += '<';
  out_ += name;
}

void XmlWriter::attribute(std::string_view key, std::string_view value) {
  raw_attribute(key, kestrine::xml_writer::escape_attr_value(value).view());
}

// The value goes between double quotes unchanged, so it must already be escaped, double quotes
// included.
void XmlWriter::raw_attribute(std::string_view key, std::string_view raw_value) {
  out_ += ' ';
  out_ += key;
  out_ += "=\"";
  out_ += raw_value;
  out_ += '"';
}

void XmlWriter::end_tag(std::string_view name) {
  out_ += "</";
  out_ += name;
  out_ += '>';
}

void XmlWriter::text(std::string_view text) {
  out_ += kestrine::xml_writer::escape_text(text).view();
}

} // namespace xml_tree
