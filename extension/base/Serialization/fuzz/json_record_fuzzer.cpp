// Arbitrary JSON read into a nested record: an error or a record, never a crash; a record
// read is written back as JSON that reads again to the same text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "corvane/json/serializer.h"

namespace fuzz {

using namespace corvane::json::serialization;
using namespace corvane::json::attributes;

enum class TState { sOne, sTwo };
// An enumerator's place in this list is its ordinal, so the names must keep the order of the
// declaration: "sOne" is 0 and "sTwo" is 1.
inline std::array<std::string_view, 2> DescribeJsonEnum(TState *) { return {"sOne", "sTwo"}; }

struct TLeaf {
  int32_t Line = 0;
  std::optional<int64_t> Big;
  std::string Text;
  double Ratio = 0;
};
inline RecordFields DescribeJson(TLeaf *) {
  return {Field("Line", &TLeaf::Line), Field("Big", &TLeaf::Big), Field("Text", &TLeaf::Text),
          Field("Ratio", &TLeaf::Ratio)};
}

struct TTree {
  TState State = TState::sOne;
  bool Flag = false;
  std::vector<TLeaf> Leaves;
  std::optional<TLeaf> Extra;
  std::vector<std::vector<std::string>> Grid;
  std::array<int32_t, 2> Fixed{};
};
inline RecordFields DescribeJson(TTree *) {
  return {Field("State", &TTree::State),   Field("Flag", &TTree::Flag),
          Field("Leaves", &TTree::Leaves), Field("Extra", &TTree::Extra),
          Field("Grid", &TTree::Grid),     Field("Fixed", &TTree::Fixed)};
}

// Read only: its converter has no writing side.
struct TNamed {
  TState Named = TState::sOne;
  std::vector<TLeaf> Leaves;
};
inline RecordFields DescribeJson(TNamed *) {
  // Here the member is read from a name such as "sTwo", while `TTree::State` takes the same value
  // as the ordinal 1.
  return {Field("Named", &TNamed::Named, JsonConverter<TEnumStringConverter>()),
          Field("Leaves", &TNamed::Leaves)};
}

} // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace corvane::json::serialization;
  // Static, so that the contracts the resolver caches are built once and serve every later input.
  static TJsonSerializer serializer(TJsonNamingMode::LowerFirstLetter);
  std::string_view text(reinterpret_cast<const char *>(data), size);
  // Declared outside the `try` because both reads use it: JSON that `TNamed` rejects is still
  // tried as a `TTree`, and text that does not parse leaves it null.
  nlohmann::ordered_json json;
  try {
    json = ParseJson(text);
    serializer.Deserialize<fuzz::TNamed>(json);
  } catch (const corvane::Exception &) {
  }
  fuzz::TTree tree;
  try {
    tree = serializer.Deserialize<fuzz::TTree>(json);
  } catch (const corvane::Exception &) {
    return 0;
  }
  std::string written = serializer.Serialize(tree);
  // Outside any `try`: an exception from reading back our own text escapes and ends the run as a
  // failure.
  fuzz::TTree again = serializer.Deserialize<fuzz::TTree>(ParseJson(written));
  // The texts are compared, not the input, which may hold spacing or unknown members that a record
  // does not keep.
  if (serializer.Serialize(again) != written)
    std::abort();
  return 0;
}
