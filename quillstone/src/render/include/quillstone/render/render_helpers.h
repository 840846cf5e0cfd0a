// What every renderer shares beside the page model: the two helpers that each registry
// of Handlebars-syntax templates carries, and the error of a page that failed to render.
//
//   add_shared_helpers(env);
//   {{generator}}                   -> Quillstone
//   {{relative_path "css/site.css"}} with rel_path "api/units/Foo.html" -> ../../css/site.css
//   with_render_page_context(cause, "TShape", ctx).display()
//     -> "Failed to render page 'TShape' to html.\nPageContext { page: Page { ... }, ... }"
#pragma once

#include <string>
#include <string_view>

#include "kestrine/utils/error.h"
#include "quillstone/render/render_records.h"
#include "template_handlebars/environment.h"

namespace quillstone::render {

/// The product name written by the `generator` helper.
inline constexpr std::string_view kGeneratorName = "Quillstone";

/// Registers `generator` (no parameters) and `relative_path` (one: the target path, made
/// relative to the folder of the page named by the data's top-level `rel_path`, in URL
/// form). `relative_path` fails without its parameter ("path"), without `rel_path`, or
/// when `rel_path` is not a text.
void add_shared_helpers(template_handlebars::Environment& env);

/// The debug text of a page context: the record's name and each member with its value,
/// the page as its written form.
std::string debug_text(const PageContext& context);

/// "Failed to render page '<name>' to html.\n" + the context's debug text, caused by `cause`.
kestrine::Error with_render_page_context(kestrine::Error cause, std::string_view name, const PageContext& context);

} // namespace quillstone::render
