/*
 * Checks how a raw SMBIOS table is split into structures and how the system UUID is then read from
 * them. SmbiosBuilder lays out the bytes, parse_smbios_table returns the structures together with
 * a truncated flag, and read_system_uuid looks through the structures for a usable System
 * Information entry. A damaged table is not an error: parsing stops, sets the flag and keeps what
 * was whole before the damage.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "quillstone/update/smbios.h"
#include "smbios_builder.h"

namespace quillstone::update {
namespace {

using testing::filled_uuid;
using testing::kSampleUuid;
using testing::kSampleUuidText;
using testing::SmbiosBuilder;

// read_system_uuid returns this sentence as its value, in the place of a UUID, and not as an error
// or an empty optional.
const char *kOutOfRange =
    "The given string number was outside the range of the SMBIOS structure's string-set";

// Looks only at the structures; the truncated flag is checked in the other tests.
std::optional<std::string> uuid_of(const std::vector<uint8_t> &bytes) {
  return read_system_uuid(parse_smbios_table(bytes).structures);
}

TEST(Smbios, SplitsStructuresWithTheirStrings) {
  SmbiosBuilder t;
  t.structure(0, {1, 2, 0, 0xf0}, {"Vendor", "1.0"}, 0x0000)
      .system_information(kSampleUuid, 1, {"SN-42"})
      .structure(3, {9}, {}, 0x0300)
      .end_of_table();
  size_t before_trailer = t.bytes.size();
  t.bytes.insert(t.bytes.end(), {0xde, 0xad}); // junk after End-of-Table is never read
  SmbiosTable table = parse_smbios_table(t.bytes);
  // The End-of-Table structure is itself counted as the fourth.
  ASSERT_EQ(table.structures.size(), 4u);
  EXPECT_FALSE(table.truncated);
  EXPECT_EQ(table.structures[0].strings, (std::vector<std::string>{"Vendor", "1.0"}));
  EXPECT_EQ(table.structures[1].type, 1);
  // The formatted part includes the header: 4 header bytes, 4 string numbers, 16 UUID bytes and 3
  // more make 27.
  EXPECT_EQ(table.structures[1].formatted.size(), 27u);
  EXPECT_EQ(table.structures[2].handle, 0x0300);
  EXPECT_TRUE(table.structures[2].strings.empty());
  EXPECT_EQ(table.structures[3].type, kSmbiosEndOfTable);
  EXPECT_LT(before_trailer, t.bytes.size());
}

TEST(Smbios, SystemUuidBranches) {
  struct Case {
    const char *name;
    SmbiosBuilder table;
    std::optional<std::string> expected;
  };
  std::vector<Case> cases;
  // The builder's methods return a reference to the temporary builder, so callers wrap the chain
  // in std::move to hand over its bytes before it is destroyed.
  auto add = [&](const char *name, SmbiosBuilder t, std::optional<std::string> e) {
    cases.push_back({name, std::move(t), std::move(e)});
  };
  // The first three groups are little-endian, the last two in byte order.
  add("uuid",
      std::move(SmbiosBuilder().system_information(kSampleUuid, 1, {"SN-42"}).end_of_table()),
      kSampleUuidText);
  // String numbers count from 1, so 2 picks "SN-42" and not "Board".
  add("all FF gives the serial number",
      std::move(SmbiosBuilder().system_information(filled_uuid(0xff), 2, {"Board", "SN-42"})),
      "SN-42");
  add("all 00 gives the serial number",
      std::move(SmbiosBuilder().system_information(filled_uuid(0x00), 1, {"0123-ABC"})),
      "0123-ABC");
  // Number 0 means that no string is given, even though the set holds one; the result is an empty
  // text, not a missing value.
  add("serial string 0 is the empty text",
      std::move(SmbiosBuilder().system_information(filled_uuid(0xff), 0, {"unused"})), "");
  add("serial string beyond the set",
      std::move(SmbiosBuilder().system_information(filled_uuid(0xff), 3, {"one", "two"})),
      kOutOfRange);
  add("serial string in a structure without strings",
      std::move(SmbiosBuilder().system_information(filled_uuid(0x00), 1, {})), kOutOfRange);
  add("serial string that is not UTF-8",
      std::move(SmbiosBuilder().system_information(filled_uuid(0xff), 1, {"SN\xff"})),
      "The SMBIOS string was not valid UTF-8");
  // The 2.0 form ends before the UUID field, so the search goes on to the next structure of type 1
  // instead of using the serial number "old".
  add("SMBIOS 2.0 structure is passed over for a later one",
      std::move(SmbiosBuilder()
                    .system_information_v20(1, {"old"})
                    .system_information(kSampleUuid, 0, {})),
      kSampleUuidText);
  add("other structures come first",
      std::move(SmbiosBuilder()
                    .structure(0, {1, 2}, {"BIOS"})
                    .structure(2, {}, {})
                    .system_information(kSampleUuid, 0, {})),
      kSampleUuidText);
  // The UUID stands after the end marker, so the parser never reaches it.
  add("End-of-Table before System Information",
      std::move(SmbiosBuilder().end_of_table().system_information(kSampleUuid, 0, {})),
      std::nullopt);
  add("only a 2.0 structure", std::move(SmbiosBuilder().system_information_v20(1, {"old"})),
      std::nullopt);
  add("no System Information", std::move(SmbiosBuilder().structure(0, {}, {"BIOS"}).end_of_table()),
      std::nullopt);
  add("empty table", SmbiosBuilder(), std::nullopt);
  for (const auto &c : cases)
    EXPECT_EQ(uuid_of(c.table.bytes), c.expected) << c.name;
}

TEST(Smbios, TruncatedTablesStopBeforeTheBrokenStructure) {
  SmbiosBuilder good;
  good.structure(0, {1, 2}, {"BIOS"});
  SmbiosBuilder full = good;
  full.system_information(kSampleUuid, 1, {"SN-42"});

  // Cut at every length inside the System Information structure: never read past the
  // end, never a UUID from a partial structure.
  for (size_t cut = good.bytes.size() + 1; cut < full.bytes.size(); ++cut) {
    // With 12 bytes in the first structure and 34 in the second, the cuts run from 13 to 45. A cut
    // at exactly 12 would be a whole table, so the loop starts one later. At 45 only the final NUL
    // is missing, and the structure is still dropped.
    std::vector<uint8_t> part(full.bytes.begin(), full.bytes.begin() + cut);
    SmbiosTable table = parse_smbios_table(part);
    EXPECT_TRUE(table.truncated) << cut;
    EXPECT_EQ(table.structures.size(), 1u) << cut;
    EXPECT_EQ(read_system_uuid(table.structures), std::nullopt) << cut;
  }

  // A header whose length is below 4 ends the table.
  SmbiosBuilder bad_length = good;
  bad_length.bytes.insert(bad_length.bytes.end(), {1, 3, 0, 0, 0, 0});
  // A complete structure follows the bad header, yet it must not be found: without a valid length
  // the parser cannot know where the next structure starts.
  bad_length.system_information(kSampleUuid, 0, {});
  SmbiosTable table = parse_smbios_table(bad_length.bytes);
  EXPECT_TRUE(table.truncated);
  EXPECT_EQ(table.structures.size(), 1u);

  // A length that runs past the buffer.
  std::vector<uint8_t> overlong = {1, 0xff, 0, 0, 0, 0, 0, 0};
  // The header claims 255 bytes in a buffer of 8, so not even this first structure is kept.
  EXPECT_TRUE(parse_smbios_table(overlong).truncated);
  EXPECT_TRUE(parse_smbios_table(overlong).structures.empty());
}

} // namespace
} // namespace quillstone::update
