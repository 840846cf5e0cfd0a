// Small records that show each rule of the JSON mapping.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "corvane/json/converters.h"
#include "corvane/json/type_info.h"

namespace fixture {

using namespace corvane::json::serialization;
using namespace corvane::json::attributes;

// The names below must follow the enumerators' order, since a name's index is read as the ordinal.
enum class TKind { kOne, kTwo, kThree };
// The pointer serves to select the overload by type; it is not read.
inline std::array<std::string_view, 3> DescribeJsonEnum(TKind *) {
  return {"kOne", "kTwo", "kThree"};
}

// Without fields it is written as {}, and whatever members the JSON object has are ignored on
// reading.
struct TVoid {};
inline RecordFields DescribeJson(TVoid *) { return {}; }

struct TPosition {
  int32_t Line = 0;
  int32_t fCharIndex = 0;
};
// "character" comes from an attribute and stays the same in every naming mode, while Line becomes
// "line" with a lower first letter.
inline RecordFields DescribeJson(TPosition *) {
  return {Field("Line", &TPosition::Line),
          Field("fCharIndex", &TPosition::fCharIndex, JsonProperty("character"))};
}

struct TNode {
  std::string Name;
};
inline RecordFields DescribeJson(TNode *) { return {Field("Name", &TNode::Name)}; }

struct TEverything {
  std::string Uri;
  TKind Kind = TKind::kOne;
  bool Flag = false;
  std::optional<int32_t> Count;
  // Params and Data differ only in JsonRequired: when empty, Params is left out and Data is
  // written as null.
  Value Params;
  Value Data;
  std::vector<std::string> Empty;
  // Can be written, but reading accepts only null for it.
  std::shared_ptr<TNode> Nil;
  TVoid Void;
  std::vector<std::vector<int32_t>> Nested;
  std::vector<TNameValue> Env;
  int64_t Big = 0;
  uint32_t Unsigned = 0;
  std::string Skipped;
  TPosition Pos;
};
// The order of this list is the order of members in the JSON. Of its 15 fields, Skipped gets no
// contract member, which leaves 14.
inline RecordFields DescribeJson(TEverything *) {
  return {Field("Uri", &TEverything::Uri),
          Field("Kind", &TEverything::Kind),
          Field("Flag", &TEverything::Flag),
          Field("Count", &TEverything::Count),
          Field("Params", &TEverything::Params),
          Field("Data", &TEverything::Data, JsonRequired()),
          Field("Empty", &TEverything::Empty),
          Field("Nil", &TEverything::Nil),
          Field("Void", &TEverything::Void),
          Field("Nested", &TEverything::Nested),
          Field("Env", &TEverything::Env, JsonConverter<TMapConverter>()),
          Field("Big", &TEverything::Big),
          Field("Unsigned", &TEverything::Unsigned),
          Field("Skipped", &TEverything::Skipped, JsonIgnore()),
          Field("Pos", &TEverything::Pos, Optional())};
}

struct TNamed {
  TKind Kind = TKind::kOne;
  std::string First;
  std::string Second;
};
// Two fields share the name "same" on purpose: the lookup keeps First, so reading never fills
// Second.
inline RecordFields DescribeJson(TNamed *) {
  return {Field("Kind", &TNamed::Kind, JsonConverter<TEnumStringConverter>()),
          Field("First", &TNamed::First, JsonProperty("same")),
          Field("Second", &TNamed::Second, JsonProperty("same"))};
}

} // namespace fixture
