// What a stylesheet may reach: document() gets the shipped configuration and nothing
// else, no file is written, no folder made, no network read or written. Refusals stop
// the transform, so they surface as its error. Also the extension functions the
// program gives its stylesheets.
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <optional>

#include <fmt/format.h>

#include <libxml/parser.h>
#include <libxml/uri.h>
#include <libxml/xpathInternals.h>
#include <libxslt/documents.h>
#include <libxslt/extensions.h>
#include <libxslt/security.h>
#include <libxslt/xsltutils.h>

#include "quillstone/markup/safe_url.h"
#include "quillstone/xslt/embedded_stylesheets.h"
#include "quillstone/xslt/transform_engine.h"
#include "xslt_internal.h"

namespace quillstone::transform::detail {

namespace {

RunState &state_of(xsltTransformContextPtr ctxt) {
  return *static_cast<RunState *>(ctxt->_private);
}

void refuse(xsltTransformContextPtr ctxt, std::string message) {
  if (ctxt) {
    record_error(state_of(ctxt), std::move(message));
    ctxt->state = XSLT_STATE_STOPPED;
  }
}

// The file path a URI names, or none for another scheme or a URI that does not parse.
std::optional<std::string> file_path_of(const char *uri_text) {
  xmlURIPtr uri = xmlParseURI(uri_text);
  if (!uri)
    return std::nullopt;
  std::optional<std::string> path;
  const bool local = uri->scheme == nullptr || xmlStrEqual(BAD_CAST uri->scheme, BAD_CAST "file");
  if (local && uri->path && !uri->server && !uri->query && !uri->fragment)
    path = uri->path;
  xmlFreeURI(uri);
  return path;
}

int allow_configuration_read(xsltSecurityPrefsPtr, xsltTransformContextPtr ctxt,
                             const char *value) {
  if (ctxt && value && state_of(ctxt).configuration_path == value)
    return 1;
  refuse(ctxt, fmt::format("Reading '{}' is not allowed", value ? value : ""));
  return 0;
}

int forbid_network_read(xsltSecurityPrefsPtr, xsltTransformContextPtr ctxt, const char *value) {
  refuse(ctxt, fmt::format("Network access to '{}' is not allowed", value ? value : ""));
  return 0;
}

int forbid_write(xsltSecurityPrefsPtr, xsltTransformContextPtr ctxt, const char *value) {
  refuse(ctxt, fmt::format("Writing '{}' is not allowed", value ? value : ""));
  return 0;
}

// A document of the program's own text (or the configuration it holds), in the dictionary
// of the stylesheet or transform that asked for it.
xmlDocPtr read_embedded(std::string_view text, const char *url, xmlDictPtr dict) {
  xmlParserCtxtPtr parser = xmlNewParserCtxt();
  if (!parser)
    return nullptr;
  if (dict) {
    xmlDictFree(parser->dict);
    parser->dict = dict;
    xmlDictReference(dict);
  }
  xmlDocPtr doc = xmlCtxtReadMemory(parser, text.data(), static_cast<int>(text.size()), url,
                                    "UTF-8", safe_parse_options());
  xmlFreeParserCtxt(parser);
  return doc;
}

// Serves document() with the shipped configuration; every other load is refused, so no
// stylesheet import and no input of document() ever reaches the file system.
xmlDocPtr load_document(const xmlChar *uri, xmlDictPtr dict, int, void *context,
                        xsltLoadType type) {
  // The page stylesheet's one include, the editor modes, comes from the program itself.
  if (type == XSLT_LOAD_STYLESHEET && uri && xmlStrEqual(uri, BAD_CAST "editor.xslt"))
    return read_embedded(embedded::editor_stylesheet(), "editor.xslt", dict);
  if (type != XSLT_LOAD_DOCUMENT || !context)
    return nullptr;
  auto *ctxt = static_cast<xsltTransformContextPtr>(context);
  RunState &state = state_of(ctxt);
  std::optional<std::string> path = file_path_of(reinterpret_cast<const char *>(uri));
  if (!path || *path != state.configuration_path) {
    refuse(ctxt, fmt::format("Loading '{}' is not allowed", reinterpret_cast<const char *>(uri)));
    return nullptr;
  }
  return read_embedded(state.configuration, reinterpret_cast<const char *>(uri), dict);
}

// libxslt formats its messages printf-style; longer ones are cut.
constexpr size_t kMessageBufferSize = 1024;

thread_local RunState *current_state = nullptr;

// libxslt's process-wide error channel, routed to the transform running on this thread.
void route_generic_error(void *, const char *format, ...) {
  char buffer[kMessageBufferSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (current_state)
    record_error(*current_state, buffer);
}

void transform_error(void *context, const char *format, ...) {
  char buffer[kMessageBufferSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  record_error(*static_cast<RunState *>(context), buffer);
}

// The string arguments of an extension call, last argument popped first; false after
// a type error, which stops the transform.
bool pop_strings(xmlXPathParserContextPtr xpath, int nargs, std::vector<std::string> &out) {
  out.assign(static_cast<size_t>(nargs), {});
  bool ok = true;
  for (int i = nargs - 1; i >= 0; --i) {
    xmlXPathObjectPtr arg = valuePop(xpath);
    if (!arg || arg->type != XPATH_STRING)
      ok = false;
    else
      out[static_cast<size_t>(i)] =
          reinterpret_cast<const char *>(arg->stringval ? arg->stringval : BAD_CAST "");
    xmlXPathFreeObject(arg);
  }
  return ok;
}

void fail_call(xmlXPathParserContextPtr xpath, std::string message) {
  refuse(xsltXPathGetTransformContext(xpath), std::move(message));
  xpath->error = XPATH_INVALID_TYPE;
}

// GenerateHyperlink(mode, cref, displayName, title): four texts in, the link's HTML out.
void generate_hyperlink(xmlXPathParserContextPtr xpath, int nargs) {
  constexpr int kArity = 4;
  if (nargs != kArity) {
    fail_call(xpath, fmt::format("GenerateHyperlink takes {} arguments, not {}", kArity, nargs));
    xpath->error = XPATH_INVALID_ARITY;
    return;
  }
  std::vector<std::string> args;
  if (!pop_strings(xpath, nargs, args)) {
    fail_call(xpath, "Variant is not a BSTR");
    return;
  }
  xsltTransformContextPtr ctxt = xsltXPathGetTransformContext(xpath);
  const HyperlinkGenerator *generator = state_of(ctxt).generator;
  kestrine::Result<std::string> link =
      generator->generate_hyperlink(args[0], args[1], args[2], args[3]);
  if (!link) {
    fail_call(xpath, "GenerateHyperlink failed: " + link.error().display());
    return;
  }
  valuePush(xpath, xmlXPathNewString(BAD_CAST link->c_str()));
}

// is-safe-url(url): whether a page may link to or load the address.
void is_safe_url_function(xmlXPathParserContextPtr xpath, int nargs) {
  if (nargs != 1) {
    xmlXPathSetArityError(xpath);
    return;
  }
  xmlChar *url = xmlXPathPopString(xpath);
  bool safe = url && markup::is_safe_url(reinterpret_cast<const char *>(url));
  xmlFree(url);
  valuePush(xpath, xmlXPathNewBoolean(safe));
}

struct Guard {
  xsltSecurityPrefsPtr prefs = nullptr;
  Guard() {
    xsltSetLoaderFunc(&load_document);
    xsltSetGenericErrorFunc(nullptr, &route_generic_error);
    prefs = xsltNewSecurityPrefs();
    xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_FILE, &allow_configuration_read);
    xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_FILE, &forbid_write);
    xsltSetSecurityPrefs(prefs, XSLT_SECPREF_CREATE_DIRECTORY, &forbid_write);
    xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_NETWORK, &forbid_network_read);
    xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_NETWORK, &forbid_write);
  }
};

const Guard &guard() {
  static const Guard g;
  return g;
}

} // namespace

void record_error(RunState &state, std::string message) {
  while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
    message.pop_back();
  if (!message.empty())
    state.errors.push_back(std::move(message));
}

void guard_context(xsltTransformContextPtr ctxt, RunState &state) {
  ctxt->_private = &state;
  xsltSetCtxtSecurityPrefs(guard().prefs, ctxt);
  xsltSetTransformErrorFunc(ctxt, &state, &transform_error);
  // Straight into the context's XPath functions, where lookups and function-available()
  // find them: xsltRegisterExtFunction would also make a table of its own for them, and
  // each new table takes a turn at libxml2's process-wide dictionary lock.
  xmlXPathContextPtr xpath = ctxt->xpathCtxt;
  xmlXPathRegisterFuncNS(xpath, BAD_CAST "is-safe-url", BAD_CAST kPageNamespace.data(),
                         &is_safe_url_function);
  if (state.generator)
    xmlXPathRegisterFuncNS(xpath, BAD_CAST "GenerateHyperlink", BAD_CAST kHyperlinkNamespace.data(),
                           &generate_hyperlink);
}

void set_thread_state(RunState *state) {
  (void)guard();
  current_state = state;
}

} // namespace quillstone::transform::detail
