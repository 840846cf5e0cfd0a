/*
 * Loads an XML file into a libxml2 tree and answers XPath queries with the text of the matched
 * nodes. Load reads the whole file, parses it from memory and keeps the tree only once it has
 * passed the checks. Each query builds its own XPath context and registers the prefixes collected
 * so far. During libxml2 calls that may report errors, a collector takes the messages, and
 * failures reach the caller as exceptions.
 */
#include "corvane/xml.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include "support/xml_escape.h"

namespace corvane::xml {
namespace {

const xmlChar *xml_text(const std::string &s) {
  return reinterpret_cast<const xmlChar *>(s.c_str());
}

// The parser's first error, with its line, as the reason of the parse error.
struct ErrorCollector {
  std::string first;
  static void record(void *self, xmlErrorPtr error) {
    auto *c = static_cast<ErrorCollector *>(self);
    // Later errors are often consequences of the first, so only that one is kept. Warnings lie
    // below XML_ERR_ERROR and are skipped.
    if (!c->first.empty() || !error || error->level < XML_ERR_ERROR)
      return;
    std::string message = error->message ? error->message : "malformed XML";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
      message.pop_back();
    c->first = fmt::format("line {}: {}", error->line, message);
  }
};

std::string read_local_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw EMSXmlParseError(fmt::format("Cannot read \"{}\": {}", path, std::strerror(errno)));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad())
    throw EMSXmlParseError(fmt::format("Cannot read \"{}\"", path));
  return std::move(bytes).str();
}

// The content is a copy that libxml2 allocates, so it must go back through xmlFree once the string
// holds it.
std::string node_text(xmlNode *node) {
  xmlChar *content = xmlNodeGetContent(node);
  std::string text = content ? reinterpret_cast<const char *>(content) : "";
  xmlFree(content);
  return text;
}

} // namespace

std::string XmlEscape(std::string_view text) {
  return kestrine::xml_writer::escape_xml(text).str();
}

void TXmlDocument::Free::operator()(_xmlDoc *doc) const { xmlFreeDoc(doc); }

TXmlDocument::TXmlDocument() = default;
TXmlDocument::~TXmlDocument() = default;

void TXmlDocument::Load(const std::string &path) {
  // The old tree goes first, so after a failed Load the document is empty and queries return no
  // texts.
  doc_.reset();
  std::string bytes = read_local_file(path);
  // The parser takes the length as an int, so a larger size would not survive the cast below.
  if (bytes.size() > static_cast<size_t>(INT_MAX))
    throw EMSXmlParseError("XML document too large");
  static const bool initialized = (xmlInitParser(), true); // once, before threads race
  (void)initialized;
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt)
    throw EMSXmlException("Cannot create the XML parser");
  ErrorCollector errors;
  xmlSetStructuredErrorFunc(&errors, &ErrorCollector::record);
  // No DTD loading, no entity substitution, no network; the declared encoding is honoured.
  xmlDocPtr doc =
      xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  // The handler points at a local collector and must be removed before that goes out of scope.
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  xmlFreeParserCtxt(ctxt);
  if (!doc)
    throw EMSXmlParseError(errors.first.empty() ? "malformed XML" : errors.first);
  // Ownership is taken before the checks, so a throw from either one frees the tree.
  std::unique_ptr<_xmlDoc, Free> owned(doc);
  if (doc->intSubset || doc->extSubset)
    throw EMSXmlParseError("DTD is prohibited");
  if (!xmlDocGetRootElement(doc))
    throw EMSXmlParseError("XML document has no root element");
  doc_ = std::move(owned);
}

// Load leaves this list alone, so prefixes may be added before or after it. A bad prefix shows up
// only at the next query.
void TXmlDocument::AddSelectionNamespace(std::string prefix, std::string uri) {
  namespaces_.emplace_back(std::move(prefix), std::move(uri));
}

std::vector<std::string> TXmlDocument::SelectNodeTexts(std::string_view xpath) const {
  std::vector<std::string> texts;
  if (!doc_)
    return texts;
  std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> context(
      xmlXPathNewContext(doc_.get()), &xmlXPathFreeContext);
  if (!context)
    throw EMSXmlException("Cannot create the XPath context");
  for (const auto &[prefix, uri] : namespaces_)
    if (xmlXPathRegisterNs(context.get(), xml_text(prefix), xml_text(uri)) != 0)
      throw EMSXmlException(fmt::format("Invalid namespace prefix \"{}\"", prefix));
  std::string expression(xpath);
  ErrorCollector errors; // keeps libxml2 from printing; the expression is named instead
  xmlSetStructuredErrorFunc(&errors, &ErrorCollector::record);
  xmlXPathObjectPtr result = xmlXPathEvalExpression(xml_text(expression), context.get());
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> owned(result, &xmlXPathFreeObject);
  // A valid expression that yields a number or string, such as count(//a), is rejected here too,
  // because only node sets have nodes to read.
  if (!result || result->type != XPATH_NODESET)
    throw EMSXmlException(fmt::format("Invalid XPath expression: {}", expression));
  // The set pointer can be null when nothing matched, which gives an empty result and not an
  // error.
  if (xmlNodeSetPtr nodes = result->nodesetval)
    for (int i = 0; i < nodes->nodeNr; ++i)
      texts.push_back(node_text(nodes->nodeTab[i]));
  return texts;
}

// A matched node without text gives an empty string; nullopt means that no node matched or nothing
// is loaded.
std::optional<std::string> TXmlDocument::SelectSingleNodeText(std::string_view xpath) const {
  std::vector<std::string> texts = SelectNodeTexts(xpath);
  if (texts.empty())
    return std::nullopt;
  return std::move(texts.front());
}

std::unique_ptr<TXmlDocument> CreateXmlDocument() { return std::make_unique<TXmlDocument>(); }

std::unique_ptr<TXmlDocument> LoadXmlDocument(const std::string &path) {
  auto doc = CreateXmlDocument();
  doc->Load(path);
  return doc;
}

} // namespace corvane::xml
