// The two helpers that every registry of Handlebars-syntax templates carries (the
// classic theme's and the CHM output's), so that any template of those registries may
// name the product or link to a file relative to the page it renders.
//
//   template_handlebars::Environment env;
//   add_shared_helpers(env);
//   {{generator}}                   -> Quillstone
//   {{relative_path "css/site.css"}} with rel_path "api/units/Foo.html" -> ../../css/site.css
//   {{relative_path "css/site.css"}} with rel_path "index.html"         -> css/site.css
#pragma once

#include <string_view>

#include "template_handlebars/environment.h"

namespace quillstone::render {

/// The product name written by the `generator` helper.
inline constexpr std::string_view kGeneratorName = "Quillstone";

/// Registers `generator` (no parameters: writes `kGeneratorName`) and `relative_path`
/// (one: the target path, made relative to the folder of the page named by the data's
/// top-level `rel_path`, in URL form). `relative_path` fails without its parameter
/// ("parameter 'path' not found"), without `rel_path` ("variable 'rel_path' not found"),
/// or when `rel_path` is not a text. Both helpers keep no state, so the registry stays
/// safe to render from many threads.
void add_shared_helpers(template_handlebars::Environment &env);

} // namespace quillstone::render
