// White-space control and standalone lines, applied once to a parsed template.
//
// `~` beside a tag removes all white space on that side up to the next non-blank
// character. A block tag, `{{else}}`, a partial or a comment alone on its line takes
// the whole line with it (its indentation and its line break):
//
//   "<ul>\n  {{#each items}}\n  <li>{{this}}</li>\n  {{/each}}\n</ul>"
//
// renders ["a"] as "<ul>\n  <li>a</li>\n</ul>". A standalone partial keeps the white
// space before it as its indent, which the renderer puts before every line of the
// partial's output. The decisions read the text as written, so stripping one tag's
// line never makes its neighbour standalone.
#pragma once

#include "syntax.h"

namespace template_handlebars::detail {

/// Rewrites the content nodes of `root` (and records partial indents) in place.
void apply_whitespace_control(Program &root);

} // namespace template_handlebars::detail
