// The helpers the differential cases and the benchmarks register, in the same form as
// the script that renders the cases with handlebars.js registers them.
//
//   generator             -> "Quillstone"
//   concat a b ...        -> the texts of its parameters, joined
//   root_title            -> the root's "title", read through the helper call
//   relative_path target  -> `target` relative to the folder of the root's "rel_path":
//                            with rel_path "api/units/Foo.html", "css/site.css" gives
//                            "../../css/site.css"
#pragma once

#include "template_handlebars/environment.h"

namespace handlebars_probe {

void add_test_helpers(template_handlebars::Environment &env);

} // namespace handlebars_probe
