/*
 * Writes JSON on one line without white space and returns a failure as an error, not an exception.
 */
#include "quillstone/update/compact_json.h"

#include <nlohmann/json.hpp>

namespace quillstone::update {

kestrine::Result<std::string> write_compact_json(const nlohmann::ordered_json &value) {
  try {
    // Strict mode makes dump throw on invalid UTF-8, where other modes would replace or drop the
    // bytes.
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::strict);
  } catch (const nlohmann::ordered_json::exception &e) {
    // "[json.exception.type_error.316] invalid UTF-8 byte ..." without the bracket.
    std::string_view text = e.what();
    if (auto close = text.find("] "); close != std::string_view::npos)
      text.remove_prefix(close + 2);
    return kestrine::fail("{}", text);
  }
}

} // namespace quillstone::update
