// Building template values from JSON, for tests, probes and data files.
//
//   from_json(nlohmann::ordered_json::parse(R"({"b": [1, 2.5, null], "a": "x"})"))
//   // a map {a: "x", b: [1, 2.5, none]}; its keys iterate a, b whatever the JSON order
#pragma once

#include <nlohmann/json.hpp>

#include "template_jinja/value.h"

namespace template_jinja {

/// Converts JSON: null to none, numbers to int (when whole and in range) or float,
/// objects to maps, arrays to lists. Never fails.
Value from_json(const nlohmann::ordered_json &json);

} // namespace template_jinja
