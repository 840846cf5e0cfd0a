/*
 * Wraps libxml2 so that callers see elements, attributes and text as C++ values.
 * XmlDocument::parse builds the tree and owns it; XmlElement is a thin handle on a node inside it,
 * so elements and the views they return are valid only while the document lives. Iteration steps
 * over text, comments and other non-element nodes.
 */
#include "kestrine/msbuild/xml_document.h"

#include <climits>
#include <string>

#include <libxml/parser.h>
#include <libxml/tree.h>

namespace kestrine::msbuild {
namespace {

std::string_view view(const xmlChar *s) {
  return s ? std::string_view(reinterpret_cast<const char *>(s)) : std::string_view();
}

xmlNode *next_element(xmlNode *node) {
  while (node && node->type != XML_ELEMENT_NODE)
    node = node->next;
  return node;
}

struct ErrorCollector {
  std::string first;
  // libxml2 may report several errors for one document; the first is kept, warnings are ignored,
  // and the trailing newline is cut so that the message can sit inside a longer one.
  static void record(void *self, xmlErrorPtr error) {
    auto *c = static_cast<ErrorCollector *>(self);
    if (!c->first.empty() || !error || error->level < XML_ERR_ERROR)
      return;
    std::string message = error->message ? error->message : "malformed XML";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
      message.pop_back();
    c->first = fmt::format("line {}: {}", error->line, message);
  }
};

} // namespace

std::string_view XmlElement::local_name() const { return view(node_->name); }

std::optional<std::string> XmlElement::attribute(std::string_view name) const {
  for (xmlAttr *attr = node_->properties; attr; attr = attr->next) {
    // Attributes in a namespace do not match: `x:Include` is not `Include`.
    if (attr->ns || view(attr->name) != name)
      continue;
    xmlChar *value = xmlNodeListGetString(node_->doc, attr->children, 1);
    // A null result becomes empty text, so an attribute that is present but empty yields an empty
    // string, not nullopt.
    std::string out(view(value));
    xmlFree(value);
    return out;
  }
  return std::nullopt;
}

std::optional<std::string_view> XmlElement::text() const {
  xmlNode *first = node_->children;
  // Only a leading text or CDATA node counts: text split by a comment gives the part before it,
  // and an element that starts with a comment or a child element gives nullopt.
  if (!first || (first->type != XML_TEXT_NODE && first->type != XML_CDATA_SECTION_NODE))
    return std::nullopt;
  return view(first->content);
}

std::optional<XmlElement> XmlElement::first_child(std::string_view name) const {
  for (XmlElement child : children())
    if (child.local_name() == name)
      return child;
  return std::nullopt;
}

XmlElement::ChildIterator &XmlElement::ChildIterator::operator++() {
  node_ = next_element(node_->next);
  return *this;
}

XmlElement::Children XmlElement::children() const { return {next_element(node_->children)}; }

void XmlDocument::Free::operator()(_xmlDoc *doc) const { xmlFreeDoc(doc); }

// The text is UTF-8 whatever its declaration says: readers decode files before parsing.
Result<XmlDocument> XmlDocument::parse(std::string_view text) {
  if (text.size() > static_cast<size_t>(INT_MAX))
    return fail("XML document too large");
  static const bool initialized = (xmlInitParser(), true); // once, before threads race
  (void)initialized;
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt)
    return fail("cannot create the XML parser");
  ErrorCollector errors;
  xmlSetStructuredErrorFunc(&errors, &ErrorCollector::record);
  // No DTD loading, no entity substitution, no network: inputs come from anyone.
  xmlDocPtr doc =
      xmlCtxtReadMemory(ctxt, text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  // errors is a local, so the handler must be removed before it goes out of scope.
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  xmlFreeParserCtxt(ctxt);
  if (!doc)
    return fail("{}", errors.first.empty() ? "malformed XML" : errors.first);
  // Taken into ownership before the checks, so each failing return below frees the tree.
  XmlDocument result(doc);
  if (doc->intSubset || doc->extSubset)
    return fail("XML document type declarations are not allowed");
  if (!xmlDocGetRootElement(doc))
    return fail("XML document has no root element");
  return result;
}

XmlElement XmlDocument::root() const { return XmlElement(xmlDocGetRootElement(doc_.get())); }

} // namespace kestrine::msbuild
