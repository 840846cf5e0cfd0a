// What the engine's source files share: safe parsing of inputs and the per-transform
// state through which the stylesheet guard and the extension functions reach the caller.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxslt/xsltInternals.h>

#include "support/error.h"
#include "quillstone/xslt/transform_options.h"

namespace quillstone::transform::detail {

/// Parser options for every document: no network, no DTD loading, no entity expansion.
int safe_parse_options();
/// The safe options for the input of a transform, whose names stay in the document
/// instead of a shared dictionary: making and freeing it then takes no turn at libxml2's
/// process-wide dictionary lock, which page workers on many threads queue for.
int input_parse_options();

/// A parser context the caller frees with xmlFreeParserCtxt.
kestrine::Result<xmlParserCtxtPtr> new_parser();

/// Parses `text` (UTF-8) with the safe options into a document the caller frees with
/// xmlFreeDoc; a text that is not well-formed gives the "Error 0x" message of its first
/// error.
kestrine::Result<xmlDocPtr> parse_document(std::string_view text, const char *url);
/// As above through `parser`, which keeps its buffers (and its dictionary, shared with
/// the document unless `options` has XML_PARSE_NODICT) for the next document.
kestrine::Result<xmlDocPtr> parse_document(xmlParserCtxtPtr parser, std::string_view text,
                                           const char *url, int options);

/// The state of one running transform, reached from libxslt through the context's
/// `_private` pointer.
struct RunState {
  const HyperlinkGenerator *generator = nullptr; ///< null: GenerateHyperlink is not registered
  std::string_view configuration_path;           ///< the one path document() may read
  std::string_view configuration;                ///< served in its place
  std::vector<std::string> errors;               ///< what libxslt reported, in order
};

/// Installs the document loader once for the process and sets the security preferences
/// and the extension functions on `ctxt`, whose `_private` must be a `RunState`.
void guard_context(xsltTransformContextPtr ctxt, RunState &state);

/// Records a libxslt message in the transform's `RunState`.
void record_error(RunState &state, std::string message);

/// Routes libxslt's process-wide messages on this thread to `state` (null: dropped);
/// installs the guard on first use.
void set_thread_state(RunState *state);

} // namespace quillstone::transform::detail
