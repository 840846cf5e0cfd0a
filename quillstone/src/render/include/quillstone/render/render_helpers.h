// What every renderer shares beside the page model: the two helpers that each registry
// of Handlebars-syntax templates carries (declared in template_helpers.h), and the error
// of a page that failed to render.
//
//   with_render_page_context(cause, "TShape", ctx).display()
//     -> "Failed to render page 'TShape' to html.\nPageContext { page: Page { ... }, ... }"
#pragma once

#include <string>
#include <string_view>

#include "support/error.h"
#include "quillstone/content/render_records.h"
#include "quillstone/render/template_helpers.h"

namespace quillstone::render {

/// The debug text of a page context: the record's name and each member with its value,
/// the page as its written form.
std::string debug_text(const PageContext &context);

/// "Failed to render page '<name>' to html.\n" + the context's debug text, caused by `cause`.
kestrine::Error with_render_page_context(kestrine::Error cause, std::string_view name,
                                         const PageContext &context);

} // namespace quillstone::render
