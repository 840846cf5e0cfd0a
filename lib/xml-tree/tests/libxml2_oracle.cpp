/*
 * Reduces a document to an outline string in three ways, through libxml2, the element tree and the
 * DOM, and compares the results. The three outline functions must write the same format byte for
 * byte: names, then namespace declarations, then other attributes, then content and a closing
 * mark. Attribute values, comments and processing instructions are left out, so differences there
 * go unnoticed. disagreement() runs the parsers and takes libxml2's verdict as the reference.
 */
#include "libxml2_oracle.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "xml_tree/dom.h"
#include "xml_tree/parse.h"

namespace xml_tree::testing {

namespace {

// Drops just the four XML whitespace characters; others, such as a form feed, stay and are
// compared.
void add_text(std::string_view text, std::string &out) {
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
      out += c;
}

// Walks a sibling list and recurses into children, so it starts from a single root node. Node
// types other than elements, text and CDATA add nothing.
void outline_libxml2(xmlNodePtr node, std::string &out) {
  for (; node; node = node->next) {
    if (node->type == XML_ELEMENT_NODE) {
      out += '<';
      if (node->ns && node->ns->prefix) {
        out += reinterpret_cast<const char *>(node->ns->prefix);
        out += ':';
      }
      out += reinterpret_cast<const char *>(node->name);
      // libxml2 keeps declarations in nsDef, outside properties. They are written first, and the
      // other two outlines make two passes over their attributes to match this order.
      for (xmlNsPtr ns = node->nsDef; ns; ns = ns->next) {
        out += ns->prefix ? " xmlns:" : " xmlns";
        if (ns->prefix)
          out += reinterpret_cast<const char *>(ns->prefix);
      }
      for (xmlAttrPtr a = node->properties; a; a = a->next) {
        out += ' ';
        if (a->ns && a->ns->prefix) {
          out += reinterpret_cast<const char *>(a->ns->prefix);
          out += ':';
        }
        out += reinterpret_cast<const char *>(a->name);
      }
      out += '>';
      outline_libxml2(node->children, out);
      // The closing mark keeps nesting visible: b inside a gives "<a><b></></>", while b after a
      // gives "<a></><b></>".
      out += "</>";
    } else if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
      if (node->content)
        add_text(reinterpret_cast<const char *>(node->content), out);
    }
  }
}

void outline_tree(const Element &e, std::string &out) {
  out += '<';
  out += e.name.view();
  // libxml2 lists namespace declarations apart from the other attributes.
  for (const auto &[key, value] : e.attributes)
    if (key.view() == "xmlns" || key.view().starts_with("xmlns:"))
      out.append(" ").append(key.view());
  for (const auto &[key, value] : e.attributes)
    if (!(key.view() == "xmlns" || key.view().starts_with("xmlns:")))
      out.append(" ").append(key.view());
  out += '>';
  for (const XmlNode &child : e.children) {
    if (const Element *c = child.element())
      outline_tree(*c, out);
    else
      add_text(child.text(), out);
  }
  out += "</>";
}

// Outlines the children of the node, not the node itself, so it is called with the document root,
// whereas outline_tree() takes the root element.
void outline_dom(const Node &node, std::string &out) {
  for (std::optional<Node> child = node.first_child(); child; child = child->next_sibling()) {
    if (child->is_element()) {
      out += '<';
      out += child->qualified_name();
      for (const DomAttribute &a : child->attributes())
        if (a.qualified_name == "xmlns" || a.prefix == "xmlns")
          out.append(" ").append(a.qualified_name);
      for (const DomAttribute &a : child->attributes())
        if (!(a.qualified_name == "xmlns" || a.prefix == "xmlns"))
          out.append(" ").append(a.qualified_name);
      out += '>';
      outline_dom(*child, out);
      out += "</>";
    } else if (child->is_text()) {
      add_text(*child->text(), out);
    }
  }
}

void silent(void *, const char *, ...) {}

} // namespace

std::optional<std::string> libxml2_outline(std::string_view doc) {
  xmlSetGenericErrorFunc(nullptr, silent);
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt)
    return std::nullopt;
  // The "UTF-8" argument overrides any encoding the document declares.
  xmlDocPtr d =
      xmlCtxtReadMemory(ctxt, doc.data(), static_cast<int>(doc.size()), "doc.xml", "UTF-8",
                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  bool well_formed = d && ctxt->wellFormed;
  std::optional<std::string> out;
  if (well_formed) {
    std::string s;
    outline_libxml2(xmlDocGetRootElement(d), s);
    out = std::move(s);
  }
  // The document is freed separately, as freeing the parser context doesn't free it.
  if (d)
    xmlFreeDoc(d);
  xmlFreeParserCtxt(ctxt);
  return out;
}

std::optional<std::string> tree_outline(std::string_view doc) {
  auto root = parse_root_element(doc);
  if (!root)
    return std::nullopt;
  std::string out;
  outline_tree(*root, out);
  return out;
}

std::optional<std::string> dom_outline(std::string_view doc) {
  auto d = Document::parse(doc);
  if (!d) {
    // Recognized by the start of the message, so rewording that error in the DOM would make these
    // documents count as failures.
    if (d.error().display().starts_with("Unknown namespace prefix"))
      return "prefix";
    return std::nullopt;
  }
  std::string out;
  outline_dom(d->root(), out);
  return out;
}

std::string disagreement(std::string_view doc) {
  if (doc.find("<!DOCTYPE") != std::string_view::npos)
    return {};
  // libxml2 may stop reading at a NUL byte and miss what follows.
  if (doc.find('\0') != std::string_view::npos)
    return {};
  auto oracle = libxml2_outline(doc);
  auto ours = tree_outline(doc);
  if (oracle && !ours) {
    // Parsed again because tree_outline() drops the error and the report needs its text.
    auto err = parse_root_element(doc);
    return "libxml2 accepts, the tree fails: " + (err ? std::string("?") : err.error().display());
  }
  // ours holds a value here, since the case above has returned when it doesn't.
  if (oracle && *oracle != *ours)
    return "outlines differ: libxml2 " + *oracle + ", tree " + *ours;
  // The DOM is only compared on documents libxml2 accepts. When libxml2 rejects one, the result is
  // empty even if the tree accepts it.
  if (oracle) {
    auto dom = dom_outline(doc);
    if (!dom)
      return "libxml2 accepts, the DOM fails: " + Document::parse(doc).error().display();
    // The "prefix" marker skips the comparison, because the DOM has no outline to offer then.
    if (*dom != "prefix" && *dom != *oracle)
      return "outlines differ: libxml2 " + *oracle + ", DOM " + *dom;
  }
  return {};
}

} // namespace xml_tree::testing
