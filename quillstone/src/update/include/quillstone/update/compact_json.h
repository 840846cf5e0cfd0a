// JSON text as the update service's signatures need it: compact, members in the order
// they were put in, strings escaped only as JSON requires ("\"", "\\", \b \f \n \r \t,
// "\u00xx" in lower case for the other controls; "/" and non-ASCII written as they are).
//
//   ordered_json j; j["b"] = 1; j["a"] = "x/y";
//   write_compact_json(j)  -> {"b":1,"a":"x/y"}
//
// Text that is not valid UTF-8 cannot be written: that is an error, never a repair.
#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "support/error.h"

namespace quillstone::update {

kestrine::Result<std::string> write_compact_json(const nlohmann::ordered_json &value);

} // namespace quillstone::update
