/*
 * Compiles the page and comment stylesheets once into a shared engine and runs them over XML
 * inputs, appending the serialized result to the caller's string. The processors an engine hands
 * out reuse its stylesheets and parsed configuration, while each keeps its own parser, parameters
 * and hyperlink generator. An input is parsed, gets a transform context under the engine's lock,
 * and goes to `run`, which guards the context, applies the stylesheet and frees both context and
 * input. `transform` uses the parameters stored last, so `set_parameters` has to come before it;
 * `transform_all` sets them from each request.
 */
#include "quillstone/xslt/transform_engine.h"

#include <libexslt/exslt.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxslt/documents.h>
#include <libxslt/imports.h>
#include <libxslt/transform.h>
#include <libxslt/variables.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltutils.h>

#include <fmt/format.h>

#include "quillstone/markup/xml_chars.h"
#include "support/path_join.h"
#include "quillstone/xslt/embedded_stylesheets.h"
#include "xslt_internal.h"

namespace quillstone::transform {

using kestrine::Error;
using kestrine::Result;

// Owns a compiled stylesheet; freeing it also frees the XML document it was compiled from.
struct TransformEngine::Stylesheet {
  xsltStylesheetPtr style = nullptr;
  ~Stylesheet() {
    if (style)
      xsltFreeStylesheet(style);
  }
};

struct TransformEngine::Document {
  xmlDocPtr doc = nullptr;
  ~Document() {
    if (doc)
      xmlFreeDoc(doc);
  }
};

// Keeps one parser context alive between the inputs of a processor.
struct TransformProcessor::Parser {
  xmlParserCtxtPtr ctxt = nullptr;
  ~Parser() {
    if (ctxt)
      xmlFreeParserCtxt(ctxt);
  }
};

namespace {

// The causes of a failed transform or compile: what libxslt reported, one line each.
Error with_messages(Error error, const std::vector<std::string> &messages) {
  if (messages.empty())
    return error;
  std::string text;
  for (const std::string &m : messages) {
    // The separator goes in front of every message but the first, so "a" and "b" become "a; b".
    if (!text.empty())
      text += "; ";
    text += m;
  }
  return std::move(error).caused_by(Error(std::move(text)));
}

// libxml2's own messages on this thread; what matters reaches the run state otherwise.
void silent(void *, const char *, ...) {}

Result<std::unique_ptr<TransformEngine::Stylesheet>> compile(std::string_view text,
                                                             const char *name) {
  auto doc = detail::parse_document(text, name);
  if (!doc)
    return std::unexpected(doc.error());
  // Only the error list is used while compiling; there is no transform context that could reach
  // the other fields.
  detail::RunState state;
  // Has to come before the stylesheet is parsed: the first call installs the document loader,
  // which supplies the text of an included "editor.xslt", and errors reported from here on land in
  // `state`.
  detail::set_thread_state(&state);
  xmlSetGenericErrorFunc(nullptr, &silent);
  xsltStylesheetPtr style = xsltParseStylesheetDoc(*doc); // owns the document from here
  xmlSetGenericErrorFunc(nullptr, nullptr);
  // `state` is a local, so the thread must not keep a pointer to it after this function returns.
  detail::set_thread_state(nullptr);
  // A null result leaves the document with us, so it is freed directly. A stylesheet that came
  // back with errors already owns the document, and freeing both would free it twice.
  if (!style || style->errors > 0) {
    if (style)
      xsltFreeStylesheet(style);
    else
      xmlFreeDoc(*doc);
    return std::unexpected(
        with_messages(Error::format("Failed to compile the stylesheet '{}'", name), state.errors));
  }
  auto out = std::make_unique<TransformEngine::Stylesheet>();
  out->style = style;
  return out;
}

// Appends the serialized result straight to the caller's buffer.
int append_output(void *context, const char *bytes, int length) {
  // Adds to whatever the string already holds; the length returned tells libxml2 that all bytes
  // were taken.
  static_cast<std::string *>(context)->append(bytes, static_cast<size_t>(length));
  return length;
}

// The string belongs to the caller, so there is nothing to release.
int close_output(void *) { return 0; }

// The configuration as document() would load it, ordered for XPath once so that
// transforms on several threads only read it; null when it does not parse, and the
// loader then reports the failure as before.
std::unique_ptr<TransformEngine::Document> configuration_document(std::string_view text,
                                                                  const std::string &url) {
  auto doc = detail::parse_document(text, url.c_str());
  if (!doc)
    return nullptr;
  xmlXPathOrderDocElems(*doc);
  auto out = std::make_unique<TransformEngine::Document>();
  out->doc = *doc;
  return out;
}

// Offers the engine's configuration to document() in `ctxt`, which finds it by its URL
// after the security check and does not free it. A stylesheet that strips white space
// changes the documents it loads, so it loads its own copy.
void share_configuration(xsltTransformContextPtr ctxt,
                         const TransformEngine::Document *configuration) {
  if (!configuration || xsltNeedElemSpaceHandling(ctxt))
    return;
  if (xsltDocumentPtr shared = xsltNewDocument(ctxt, configuration->doc))
    shared->main = 1; // owned by the engine
}

} // namespace

Result<void> com_initialize() {
  static std::once_flag once;
  // Registers the EXSLT common functions for the whole process, once, however many engines are
  // created.
  std::call_once(once, [] {
    xmlInitParser();
    exsltCommonRegister();
  });
  return {};
}

Result<std::shared_ptr<TransformEngine>> TransformEngine::create(std::string base_path) {
  return from_texts(std::move(base_path), embedded::page_stylesheet(),
                    embedded::comment_stylesheet(), embedded::configurations_xml());
}

Result<std::shared_ptr<TransformEngine>>
TransformEngine::from_texts(std::string base_path, std::string_view html_stylesheet,
                            std::string_view xml_stylesheet, std::string_view configuration) {
  (void)com_initialize();
  // Processors are made with `shared_from_this`, which needs the engine to be owned by a shared
  // pointer.
  std::shared_ptr<TransformEngine> engine(new TransformEngine());
  // Built before `base_path` is moved from on the next line.
  engine->configuration_path_ = kestrine::join_path(base_path, kConfigurationFileName);
  engine->base_path_ = std::move(base_path);
  // The engine keeps its own copy because every `RunState` only holds a view of this text.
  engine->configuration_ = std::string(configuration);
  // The path doubles as the document's URL, under which document() looks it up. A null result does
  // not make the creation fail.
  engine->configuration_doc_ =
      configuration_document(engine->configuration_, engine->configuration_path_);
  auto html = compile(html_stylesheet, "page.xslt");
  if (!html)
    return std::unexpected(html.error());
  auto xml = compile(xml_stylesheet, "comment.xslt");
  if (!xml)
    return std::unexpected(xml.error());
  engine->html_ = std::move(*html);
  engine->xml_ = std::move(*xml);
  return engine;
}

// Defined here, where `Stylesheet` and `Document` are complete types, as the owning pointers need
// to delete them.
TransformEngine::~TransformEngine() = default;

Result<TransformProcessor> TransformEngine::html_processor() {
  return TransformProcessor(shared_from_this(), html_.get());
}

Result<TransformProcessor> TransformEngine::xml_processor() {
  return TransformProcessor(shared_from_this(), xml_.get());
}

// The raw stylesheet pointer stays valid because the processor also holds a share of the engine
// that owns it.
TransformProcessor::TransformProcessor(std::shared_ptr<TransformEngine> engine,
                                       const TransformEngine::Stylesheet *style)
    : engine_(std::move(engine)), style_(style) {}
TransformProcessor::~TransformProcessor() = default;
TransformProcessor::TransformProcessor(TransformProcessor &&) noexcept = default;
TransformProcessor &TransformProcessor::operator=(TransformProcessor &&) noexcept = default;

// Replaces the earlier parameters and generator as a whole; nothing is merged.
Result<void> TransformProcessor::set_parameters(const TransformOptions &options) {
  params_ = stylesheet_parameters(engine_->base_path(), options);
  generator_ = options.hyperlink_generator;
  return {};
}

namespace {

// One request's documents and context between the steps of `transform_all`.
struct Pending {
  // Null when the input did not parse. Neither pointer here frees itself: `run` takes over both,
  // or the caller frees them when `run` is not reached.
  xmlDocPtr doc = nullptr;
  xsltTransformContextPtr ctxt = nullptr;
  Result<void> outcome;
};

} // namespace

Result<void> TransformProcessor::transform(std::string_view xml, std::string &out) {
  Pending one;
  // On failure no document exists and `out` has not been touched.
  if (Result<void> parsed = parse_input(xml, one.doc); !parsed)
    return parsed;
  {
    std::lock_guard lock(engine_->context_lock_);
    one.ctxt = xsltNewTransformContext(style_->style, one.doc);
  }
  return run(one.ctxt, one.doc, out);
}

// Results come back in the order of the requests, and one that fails does not stop the others.
// Afterwards the processor still holds the parameters of the last request that was parsed.
std::vector<Result<void>> TransformProcessor::transform_all(std::span<const Request> requests) {
  std::vector<Pending> pending(requests.size());
  for (size_t i = 0; i < requests.size(); ++i)
    pending[i].outcome = parse_input(requests[i].xml, pending[i].doc);
  {
    // Taken once for all contexts of the batch instead of once per document; parsing and the
    // transforms run outside it.
    std::lock_guard lock(engine_->context_lock_);
    for (Pending &p : pending)
      if (p.doc)
        p.ctxt = xsltNewTransformContext(style_->style, p.doc);
  }
  std::vector<Result<void>> out;
  out.reserve(requests.size());
  for (size_t i = 0; i < requests.size(); ++i) {
    // An input that failed to parse keeps the outcome it got from `parse_input`.
    if (pending[i].doc) {
      // `run` would have freed the context and the document, so this early exit has to do it.
      if (Result<void> set = set_parameters(*requests[i].options); !set) {
        if (pending[i].ctxt)
          xsltFreeTransformContext(pending[i].ctxt);
        xmlFreeDoc(pending[i].doc);
        pending[i].outcome = std::move(set);
      } else {
        pending[i].outcome = run(pending[i].ctxt, pending[i].doc, *requests[i].out);
      }
    }
    out.push_back(std::move(pending[i].outcome));
  }
  return out;
}

Result<void> TransformProcessor::parse_input(std::string_view xml, xmlDocPtr &doc) {
  // `replaced` has to live until parsing ends, since the parser is given a view of its text.
  std::optional<markup::ReplacedText> replaced = markup::replace_xml_illegal_chars(xml);
  // Created on first use and then reused, which saves making a parser for every input.
  if (!parser_) {
    auto parser = detail::new_parser();
    if (!parser)
      return std::unexpected(parser.error());
    parser_ = std::make_unique<Parser>();
    parser_->ctxt = *parser;
  }
  auto parsed =
      detail::parse_document(parser_->ctxt, replaced ? std::string_view(replaced->text) : xml,
                             "topic.xml", detail::input_parse_options());
  if (!parsed)
    return std::unexpected(parsed.error());
  doc = *parsed;
  return {};
}

// Takes ownership of `ctxt` and `doc` and frees them on every return, including when the context
// could not be created.
Result<void> TransformProcessor::run(xsltTransformContextPtr ctxt, xmlDocPtr doc,
                                     std::string &out) {
  if (!ctxt) {
    xmlFreeDoc(doc);
    return kestrine::fail("Failed to transform data");
  }
  // The context points to this state, and the state views strings of the engine and the generator,
  // so all of them must outlive the transform.
  detail::RunState state;
  state.generator = generator_.get();
  state.configuration_path = engine_->configuration_path();
  state.configuration = engine_->configuration();
  detail::guard_context(ctxt, state);
  share_configuration(ctxt, engine_->configuration_doc_.get());
  for (const StylesheetParam &p : params_) {
    const xmlChar *name = BAD_CAST p.name.c_str();
    // A text is passed as a literal, so quotes in a header need no escaping, while a flag is
    // evaluated as XPath to become a real boolean. An empty value matches neither branch and
    // leaves the stylesheet's own default in place.
    if (const auto *text = std::get_if<std::string>(&p.value))
      xsltQuoteOneUserParam(ctxt, name, BAD_CAST text->c_str());
    else if (const bool *flag = std::get_if<bool>(&p.value))
      xsltEvalOneUserParam(ctxt, name, BAD_CAST(*flag ? "true()" : "false()"));
  }

  // XPath and parser messages of this thread go to the transform, not to stderr.
  detail::set_thread_state(&state);
  xmlSetGenericErrorFunc(nullptr, &silent);
  xmlDocPtr result = xsltApplyStylesheetUser(style_->style, doc, nullptr, nullptr, nullptr, ctxt);
  xmlSetGenericErrorFunc(nullptr, nullptr);
  detail::set_thread_state(nullptr);

  Result<void> outcome;
  // The state is checked as well as the result: a refusal by the guard sets it to stopped, and
  // then no output is written even if a tree came back.
  if (!result || ctxt->state != XSLT_STATE_OK) {
    outcome = std::unexpected(with_messages(Error("Failed to transform data"), state.errors));
  } else {
    xmlOutputBufferPtr sink = xmlOutputBufferCreateIO(&append_output, &close_output, &out, nullptr);
    if (!sink || xsltSaveResultTo(sink, result, style_->style) < 0)
      outcome = kestrine::fail("Failed to transform data");
    // Closing also flushes the bytes still buffered, so `out` is complete only after this.
    if (sink)
      xmlOutputBufferClose(sink);
  }
  if (result)
    xmlFreeDoc(result);
  // The context refers to the input's nodes, so it is freed before the document.
  xsltFreeTransformContext(ctxt);
  xmlFreeDoc(doc);
  return outcome;
}

} // namespace quillstone::transform
