// Line numbers: 1-based inside the extension (as the IDE counts them), 0-based on the wire.
//
//   Field("Line", &TPosition::Line, JsonConverter<TOneBasedConverter>())
//   TPosition{1, 0}              -> {"line":0,"character":0}
//   {"line":4,"character":7}     -> TPosition{5, 7}
//
// For 32-bit integer members only. A JSON null leaves the member as it was; a number whose
// line does not fit a 32-bit integer, or a value that is no integer, is a read error.
#pragma once

#include "corvane/json/converters.h"

namespace language_server_protocol {

class TOneBasedConverter final : public corvane::json::serialization::TJsonConverter {
public:
  /// Writes the value minus 1.
  void WriteJson(corvane::json::serialization::TJsonWriter &writer,
                 const corvane::json::serialization::Value &value) const override;
  /// Reads the JSON number plus 1.
  corvane::json::serialization::Value
  ReadJson(const nlohmann::ordered_json &json,
           const corvane::json::serialization::TypeInfo &type) const override;
};

} // namespace language_server_protocol
