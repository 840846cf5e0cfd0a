/*
 * Checks how device and user identifiers are derived, from the raw machine facts to the final
 * ten-character text. Facts come either from FakeFacts, where each one can be absent, or from
 * HostMachineFacts reading files in a TempDir; DeviceId::generate hashes them with a salt and logs
 * a warning for a fact it lacks. LogCapture collects those warnings through the global log sink,
 * so it has to exist before generate runs. The expected texts recur across tests: the same facts
 * must give the same identifier whether they come from memory or from files.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "kestrine/platform/memory_registry.h"
#include "kestrine/platform/reg_file.h"
#include "support/log.h"
#include "quillstone/update/device_id.h"
#include "quillstone/update/identifier_text.h"
#include "quillstone/update/machine_facts.h"
#include "quillstone/update/update_secrets.h"
#include "quillstone/update/user_id.h"
#include "smbios_builder.h"

namespace quillstone::update {
namespace {

using kestrine::platform::MemoryRegistry;
using kestrine::platform::RegRoot;

// Salts of these tests: bytes 0..17 and 100..117.
const std::vector<uint8_t> kDeviceSalt = decode_salt("AAECAwQFBgcICQoLDA0ODxAR").value();
// This salt differs from the device salt, so one text hashed with each gives two identifiers; the
// user tests rely on that.
const std::vector<uint8_t> kUserSalt = decode_salt("ZGVmZ2hpamtsbW5vcHFyc3R1").value();
constexpr const char *kGuid = "3d1219c7c4c5404aaa1f6d2a48adfda4";

// An unset member makes its reader fail, and the failure text reappears at the end of the warning
// that generate logs.
class FakeFacts final : public MachineFacts {
public:
  std::optional<std::string> guid;
  std::optional<std::vector<uint8_t>> table;
  kestrine::Result<std::string> machine_guid() const override {
    if (guid)
      return *guid;
    return kestrine::fail("no machine id here");
  }
  kestrine::Result<std::vector<uint8_t>> smbios_table() const override {
    if (table)
      return *table;
    return kestrine::fail("no SMBIOS table here");
  }
};

std::vector<uint8_t> sample_table() {
  testing::SmbiosBuilder t;
  // Serial number 0 and no strings: the UUID is the only usable fact in this table.
  t.system_information(testing::kSampleUuid, 0, {}).end_of_table();
  return t.bytes;
}

// Owns the process-wide log sink for its lifetime. The destructor sets the sink to null and does
// not restore an earlier one, so keep one capture alive at a time.
struct LogCapture {
  std::shared_ptr<kestrine::TestLogSink> sink = std::make_shared<kestrine::TestLogSink>();
  LogCapture() { kestrine::set_log_sink(sink); }
  ~LogCapture() { kestrine::set_log_sink(nullptr); }
  // Besides filtering by level, this checks that each captured record, warning or not, carries the
  // device id log target.
  std::vector<std::string> warnings() const {
    std::vector<std::string> out;
    for (const auto &r : sink->records()) {
      EXPECT_EQ(r.target, kDeviceIdLogTarget);
      if (r.level == kestrine::Level::Warn)
        out.push_back(r.message);
    }
    return out;
  }
};

// The digits are 0-9, A-Z, a-z in that order, padded to eight places: 61 is "z" and 62 carries
// over to "10". Eight places are enough, since 62^8 is above 2^47.
TEST(IdentifierText, Base62OfTheEdges) {
  EXPECT_EQ(identifier_text("S_", 0), "S_00000000");
  EXPECT_EQ(identifier_text("U_", 61), "U_0000000z");
  EXPECT_EQ(identifier_text("U_", 62), "U_00000010");
  EXPECT_EQ(identifier_text("G_", (uint64_t{1} << 47) - 1), "G_dxlGgaI3");
  EXPECT_EQ(identifier_value({0xff, 0xff, 0xff, 0xff, 0xff, 0xff}), (uint64_t{1} << 47) - 1);
  // The top bit of the first byte is not part of the value; it only selects the prefix. So 0x80
  // followed by zeros has value 0 and reads "G_00000000", while 0x7f followed by 0xff bytes has
  // the largest value and reads "S_".
  EXPECT_EQ(identifier_value({0x80, 0, 0, 0, 0, 0}), 0u);
  EXPECT_EQ(DeviceId::from_bytes({0x80, 0, 0, 0, 0, 0}).to_text(), "G_00000000");
  EXPECT_EQ(DeviceId::from_bytes({0x7f, 0xff, 0xff, 0xff, 0xff, 0xff}).to_text(), "S_dxlGgaI3");
}

TEST(DeviceId, DerivedFromBothFactsInOrder) {
  LogCapture log;
  FakeFacts facts;
  facts.guid = kGuid;
  facts.table = sample_table();
  auto id = DeviceId::generate(facts, kDeviceSalt);
  ASSERT_TRUE(id) << id.error().display();
  // A derived identifier has the top bit clear, whatever the hash gave there, which keeps it apart
  // from a random one.
  EXPECT_FALSE(id->is_random());
  // SHA-256(salt, guid, "33221100-5544-7766-8899-aabbccddeeff"), 47 bits.
  EXPECT_EQ(id->to_text(), "S_GxCeIjmp");
  EXPECT_TRUE(log.warnings().empty());
  // The same facts give the same identifier every time.
  EXPECT_EQ(DeviceId::generate(facts, kDeviceSalt)->to_text(), "S_GxCeIjmp");
}

// One missing fact does not stop generate: a fixed placeholder is hashed in its place. A missing
// table and a table without System Information therefore give the same identifier and differ only
// in the warning.
TEST(DeviceId, MissingFactsAreHashedAsPlaceholdersWithWarnings) {
  struct Case {
    const char *name;
    std::optional<std::string> guid;
    std::optional<std::vector<uint8_t>> table;
    const char *text;
    std::vector<std::string> warnings;
  };
  testing::SmbiosBuilder no_system_info;
  no_system_info.structure(0, {}, {"BIOS"}).end_of_table();
  testing::SmbiosBuilder serial_zero;
  // All-FF counts as no UUID, so the serial number is used instead, and serial string 0 is the
  // empty text. That is a fact found, so no warning is expected.
  serial_zero.system_information(testing::filled_uuid(0xff), 0, {});
  const Case cases[] = {
      {"no SMBIOS table",
       kGuid,
       std::nullopt,
       "S_A83qC6Rl",
       {"Failed to get hardware id. no SMBIOS table here"}},
      {"no System Information",
       kGuid,
       no_system_info.bytes,
       "S_A83qC6Rl",
       {"Failed to get hardware id. Failed to get BIOS system information"}},
      {"no machine id",
       std::nullopt,
       sample_table(),
       "S_SwbJvyBe",
       {"Failed to get machine id. no machine id here"}},
      // An empty serial number is hashed as the empty text, not as the placeholder.
      {"serial number 0", kGuid, serial_zero.bytes, "S_UYkGRLLS", {}},
  };
  for (const auto &c : cases) {
    // A new capture for each case keeps the warnings of earlier cases out of the comparison.
    LogCapture log;
    FakeFacts facts;
    facts.guid = c.guid;
    facts.table = c.table;
    auto id = DeviceId::generate(facts, kDeviceSalt);
    ASSERT_TRUE(id) << c.name;
    EXPECT_EQ(id->to_text(), c.text) << c.name;
    EXPECT_EQ(log.warnings(), c.warnings) << c.name;
  }
}

// With both facts missing there is nothing of the machine to hash, so generate returns an error
// and does not switch to a random identifier by itself. The warnings come in the order of the
// lookups, machine id first.
TEST(DeviceId, NoFactsFailsAndTheRandomFallbackDiffers) {
  LogCapture log;
  FakeFacts facts;
  auto id = DeviceId::generate(facts, kDeviceSalt);
  ASSERT_FALSE(id);
  EXPECT_EQ(id.error().display(), "Failed to generate device id.");
  EXPECT_EQ(log.warnings(),
            (std::vector<std::string>{"Failed to get machine id. no machine id here",
                                      "Failed to get hardware id. no SMBIOS table here"}));
  auto a = DeviceId::random().value();
  auto b = DeviceId::random().value();
  EXPECT_TRUE(a.is_random());
  EXPECT_EQ(a.to_text().substr(0, 2), "G_");
  EXPECT_EQ(a.to_text().size(), kIdentifierTextLength);
  // Two random values of 47 bits could in theory be equal, but the chance is about 1 in 2^47.
  EXPECT_NE(a, b);
}

class TempDir {
public:
  TempDir() {
    // The process id keeps test processes that run at the same time out of each other's folder.
    // Tests within one process reuse the name, which works because each removes the folder when it
    // ends.
    path_ =
        std::filesystem::temp_directory_path() / ("qs_update_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string write(const std::string &name, std::string_view content) const {
    auto p = path_ / name;
    // Binary mode keeps the line ends and NUL bytes as given. The stream is a temporary, so the
    // file is flushed and closed before the path is returned.
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }
  std::string path(const std::string &name) const { return (path_ / name).string(); }

private:
  std::filesystem::path path_;
};

TEST(MachineFacts, MachineIdFileIsTrimmed) {
  TempDir dir;
  // "none" is never written, so the SMBIOS lookup of both objects fails.
  HostMachineFacts plain(dir.write("plain", kGuid), dir.path("none"));
  HostMachineFacts padded(dir.write("padded", std::string(" \t") + kGuid + "\n\r\n"),
                          dir.path("none"));
  EXPECT_EQ(plain.machine_guid().value(), kGuid);
  EXPECT_EQ(padded.machine_guid().value(), kGuid);

  LogCapture log;
  EXPECT_EQ(DeviceId::generate(plain, kDeviceSalt)->to_text(),
            DeviceId::generate(padded, kDeviceSalt)->to_text());
  // This is the text of the "no SMBIOS table" case above: a file that cannot be read ends in the
  // same placeholder as an absent fact.
  EXPECT_EQ(DeviceId::generate(padded, kDeviceSalt)->to_text(), "S_A83qC6Rl");

  EXPECT_EQ(read_machine_id_file(dir.write("empty", " \n")).error().display(),
            fmt::format("machine id `{}` is empty", dir.path("empty")));
  EXPECT_FALSE(read_machine_id_file(dir.path("missing")));
  EXPECT_FALSE(read_machine_id_file(dir.path(""))); // a folder
}

TEST(MachineFacts, SmbiosTableFile) {
  TempDir dir;
  auto table = sample_table();
  // Built from iterators, since the table contains NUL bytes at which a C string would end.
  std::string path = dir.write("DMI", std::string(table.begin(), table.end()));
  EXPECT_EQ(read_smbios_table_file(path).value(), table);
  HostMachineFacts facts(dir.write("id", kGuid), path);
  EXPECT_EQ(DeviceId::generate(facts, kDeviceSalt)->to_text(), "S_GxCeIjmp");
  EXPECT_EQ(read_smbios_table_file(dir.write("empty", "")).error().display(),
            fmt::format("SMBIOS table `{}` is empty", dir.path("empty")));
  // One byte above the limit is enough to be refused.
  EXPECT_FALSE(
      read_smbios_table_file(dir.write("big", std::string(kMaxSmbiosTableBytes + 1, '\0'))));
}

TEST(MachineFacts, MachineGuidFromTheRegistry) {
  // The path is relative, so the tests have to run from the folder that contains tests/fixtures.
  auto fixture = kestrine::platform::load_reg_file("tests/fixtures/machine_guid.reg");
  ASSERT_TRUE(fixture) << fixture.error().display();
  EXPECT_EQ(read_machine_guid(*fixture).value(), kGuid);

  // The steps build on one registry: no key, then a key without the value, then a value of the
  // wrong type, and at last a usable string.
  MemoryRegistry reg;
  EXPECT_FALSE(read_machine_guid(reg)); // no key
  reg.create_key(RegRoot::LocalMachine, "SOFTWARE\\Microsoft\\Cryptography");
  EXPECT_FALSE(read_machine_guid(reg)); // no value
  reg.set_dword(RegRoot::LocalMachine, "SOFTWARE\\Microsoft\\Cryptography", "MachineGuid", 7);
  EXPECT_EQ(read_machine_guid(reg).error().display(),
            "value `MachineGuid` of `HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Cryptography` is "
            "REG_DWORD, not a string");
  // Key and value names are matched without regard to case, so this replaces the number set above.
  // U+3000 is a space outside ASCII and must be trimmed as well.
  reg.set_string(RegRoot::LocalMachine, "software\\microsoft\\cryptography", "machineguid",
                 std::string("\u3000") + kGuid + "\r\n");
  EXPECT_EQ(read_machine_guid(reg).value(), kGuid);
}

// Only A-Z are lowered before hashing. Both spellings of the address give one identifier, but the
// two-byte letters É and é stay different.
TEST(UserId, FoldsOnlyAsciiLetters) {
  auto a = UserId::from_text("Ada.Lovelace@Example.ORG", kUserSalt);
  auto b = UserId::from_text("ada.lovelace@example.org", kUserSalt);
  EXPECT_EQ(a.to_text(), "U_OPQ4HBjm");
  EXPECT_EQ(a, b);
  EXPECT_NE(UserId::from_text("\xc3\x89mile", kUserSalt).to_text(),  // "Émile"
            UserId::from_text("\xc3\xa9mile", kUserSalt).to_text()); // "émile"
  EXPECT_NE(UserId::from_text("ada", kUserSalt).to_text(),
            UserId::from_text("ada", kDeviceSalt).to_text());
}

TEST(UserId, FromTheDeviceIsTheDeviceText) {
  auto derived = DeviceId::from_bytes({0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc});
  // 0x92 is 0x12 with the top bit set, so both identifiers have the same eight digits and differ
  // only in the prefix.
  auto random = DeviceId::from_bytes({0x92, 0x34, 0x56, 0x78, 0x9a, 0xbc});
  EXPECT_EQ(UserId::from_device(derived).to_text(), derived.to_text());
  EXPECT_EQ(UserId::from_device(random).to_text(), random.to_text());
  EXPECT_EQ(UserId::from_device(random).to_text().substr(0, 2), "G_");
  EXPECT_TRUE(UserId::from_device(derived).is_from_device());
}

TEST(UpdateSecrets, DefaultsDecodeAndBadValuesAreErrorsThatQuoteNothing) {
  UpdateSecrets s;
  // 24 base64 characters of 6 bits make 144 bits, which is 18 bytes.
  EXPECT_EQ(decode_client_key(s.client_key)->size(), 18u);
  EXPECT_EQ(decode_salt(s.device_salt)->size(), 18u);
  EXPECT_EQ(decode_salt(s.user_salt)->size(), 18u);
  EXPECT_NE(s.device_salt, s.user_salt);
  EXPECT_TRUE(decode_signing_key(s.signing_public_key));

  EXPECT_EQ(decode_client_key("short").error().display(),
            "Invalid client key: expected 24 base64 characters, got 5");
  // This text has the required 24 characters, so it passes the length check and fails in decoding;
  // the message does not say which character was wrong.
  EXPECT_EQ(decode_salt("ng5wJAWulz1UIOJwPHKE!c/N").error().display(),
            "Invalid salt: not canonical standard base64");
  struct Case {
    const char *key;
    const char *error;
  };
  // Each key fails at a later or different check. 43 characters are refused before decoding. In
  // the third, 43 digits carry 258 bits for 256, so the last two must be zero: "k" (36) would
  // pass, "l" (37) does not. The fourth has 44 characters, but its two padding signs leave 31
  // bytes.
  const Case keys[] = {
      {"AgAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=",
       "Invalid update signing key: invalid Ed25519 public key: not a point of the curve"},
      {"oqYHdZGbp8sCHWeOBRqoRiWdMUT1pwvPLeuqcpOm+pk",
       "Invalid update signing key: expected 44 base64 characters, got 43"},
      {"oqYHdZGbp8sCHWeOBRqoRiWdMUT1pwvPLeuqcpOm+pl=",
       "Invalid update signing key: invalid base64: trailing bits set in 'l' at offset 42"},
      {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA==",
       "Invalid update signing key: invalid Ed25519 public key length 31"},
  };
  for (const auto &c : keys)
    EXPECT_EQ(decode_signing_key(c.key).error().display(), c.error) << c.key;
}

} // namespace
} // namespace quillstone::update
