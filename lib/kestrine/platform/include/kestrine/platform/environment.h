// Environment strings of this process.
//
//   get_env_var("APPDATA")  -> the value, or "environment variable not found: APPDATA"
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/error.h"

namespace kestrine::platform {

using EnvPairs = std::vector<std::pair<std::string, std::string>>;

/// The value of a variable of this process; an error when it is missing or not UTF-8.
Result<std::string> get_env_var(std::string_view name);

/// The same lookup in a list of variables (names compared exactly, first entry wins).
Result<std::string> get_env_var(const EnvPairs &vars, std::string_view name);

/// Every variable of this process in the order the C library keeps them; entries without
/// "=" are dropped.
EnvPairs process_environment();

} // namespace kestrine::platform
