/*
 * Parses XML text held in memory and turns a failure into one message with the error code, the
 * reason, the offending line and a column marker. Stylesheets and the configuration go through a
 * parser made for one call, while transform inputs reuse their processor's parser.
 */
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include "quillstone/xslt/transform_engine.h"
#include "xslt_internal.h"

namespace quillstone::transform::detail {

namespace {

// The line `line` (1-based) of `text`, without its line end.
std::string_view source_line(std::string_view text, int line) {
  size_t start = 0;
  for (int i = 1; i < line && start != std::string_view::npos; ++i) {
    start = text.find('\n', start);
    if (start != std::string_view::npos)
      ++start;
  }
  if (start == std::string_view::npos || start > text.size())
    return {};
  size_t end = text.find('\n', start);
  std::string_view l =
      text.substr(start, end == std::string_view::npos ? text.size() - start : end - start);
  if (!l.empty() && l.back() == '\r')
    l.remove_suffix(1);
  return l;
}

void ignore_error(void *, xmlErrorPtr) {}

} // namespace

int safe_parse_options() { return XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR; }

int input_parse_options() { return safe_parse_options() | XML_PARSE_NODICT; }

kestrine::Result<xmlParserCtxtPtr> new_parser() {
  xmlParserCtxtPtr parser = xmlNewParserCtxt();
  if (!parser)
    return kestrine::fail("Out of memory creating an XML parser");
  return parser;
}

kestrine::Result<xmlDocPtr> parse_document(std::string_view text, const char *url) {
  auto parser = new_parser();
  if (!parser)
    return std::unexpected(parser.error());
  // The message is copied into the result, so the parser can be freed right after.
  auto doc = parse_document(*parser, text, url, safe_parse_options());
  xmlFreeParserCtxt(*parser);
  return doc;
}

kestrine::Result<xmlDocPtr> parse_document(xmlParserCtxtPtr parser, std::string_view text,
                                           const char *url, int options) {
  // Errors are read from the context, not printed.
  xmlSetStructuredErrorFunc(nullptr, &ignore_error);
  xmlDocPtr doc =
      xmlCtxtReadMemory(parser, text.data(), static_cast<int>(text.size()), url, "UTF-8", options);
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  // A document counts only if it was well-formed; otherwise it is freed here and the caller gets
  // just the error.
  if (doc && parser->wellFormed)
    return doc;
  if (doc)
    xmlFreeDoc(doc);
  // The error belongs to the parser context and lasts only until the parser is reused or freed.
  const xmlError *error = xmlCtxtGetLastError(parser);
  std::string message;
  if (error && error->code != XML_ERR_OK) {
    // For parser errors, `int2` holds the column.
    message = parse_error_message(static_cast<unsigned>(error->code),
                                  error->message ? error->message : "",
                                  source_line(text, error->line), error->int2);
  } else {
    message = parse_error_message(1, "The document is not well-formed.\n", {}, 0);
  }
  return std::unexpected(kestrine::Error(std::move(message)));
}

} // namespace quillstone::transform::detail
