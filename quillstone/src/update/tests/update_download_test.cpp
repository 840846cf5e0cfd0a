// Download and verification of an installer against the loopback update service.
#include <gtest/gtest.h>

#include <fstream>

#include "quillstone/update/update_download.h"
#include "update_server_fixture.h"

namespace quillstone::update {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Returns an empty string for a file that cannot be opened, so a comparison with expected bytes
// also catches a missing file.
std::string read_file(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces whatever the file held. Binary mode keeps the byte count exact, which matters because
// verification compares sizes.
void write_file(const fs::path &p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Default options plus the CA file of the loopback server. Without it the TLS connection is
// refused, which the "untrusted certificate" case uses by passing plain `DownloadOptions{}`.
DownloadOptions trusting() {
  DownloadOptions o;
  o.extra_ca_file = update_server().ca_file_path();
  return o;
}

class UpdateDownloadTest : public ::testing::Test {
protected:
  https_testing::TempDir dir;
  UpdateServer &server = update_server();
};

TEST_F(UpdateDownloadTest, DownloadsThroughTheTemporaryNameAndVerifies) {
  auto target = dir.path() / "Setup.exe";
  // Stale bytes under the temporary name must neither stop the download nor end up in the
  // installer.
  write_file(dir.path() / "Setup.~exe", "left over from an earlier failure");
  auto r = download_update(target, installer_info(server, "Setup.exe"), trusting());
  ASSERT_TRUE(r) << r.error().display_chain();
  EXPECT_EQ(read_file(target), installer_bytes());
  EXPECT_FALSE(fs::exists(dir.path() / "Setup.~exe"));
  EXPECT_TRUE(verify_update_file(target, installer_info(server, "Setup.exe")));
}

TEST_F(UpdateDownloadTest, OneChangedByteIsDownloadedAgain) {
  auto target = dir.path() / "Setup.exe";
  auto info = installer_info(server, "Setup.exe");
  std::string changed = installer_bytes();
  // Flipping one bit keeps the size the same, so only the checksum can tell this file from the
  // real installer.
  changed[1000] ^= 0x01;
  write_file(target, changed);
  auto v = verify_update_file(target, info);
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().display(), "Downloaded file checksum mismatch");
  int before = server.downloads;
  ASSERT_TRUE(download_update(target, info, trusting()));
  // One more request shows that the file on disk was not accepted because of its name or size.
  EXPECT_EQ(server.downloads, before + 1);
  EXPECT_EQ(read_file(target), installer_bytes());
}

// A failed download keeps the installer that was there and leaves no unverified bytes
// behind under the temporary name.
TEST_F(UpdateDownloadTest, FailuresKeepTheInstallerAndSayWhy) {
  // The two short checksums fail at different stages. 63 digits cannot be split into pairs, so
  // decoding fails; 62 digits decode to 31 bytes, which then cannot equal a 32-byte SHA-256 hash.
  std::string short63 = installer_checksum().substr(0, 63);
  std::string short62 = installer_checksum().substr(0, 62);
  std::string wrong = installer_checksum();
  // Swaps the first digit for a different valid one, so the text still decodes and only the
  // comparison fails.
  wrong[0] = wrong[0] == '0' ? '1' : '0';
  std::string size_text = std::to_string(kInstallerBytes);
  struct Case {
    const char *name;
    // Changes a fresh `UpdateInfo` for its case. The lambdas capture by reference, so the strings
    // above must outlive the table.
    std::function<void(UpdateInfo &)> change;
    bool trust;
    std::string error;
  };
  // The 404 page is reported by its size, not by its status. Both http cases fail alike, so the
  // https rule also holds for the target of a redirect.
  const Case cases[] = {
      {"404 page", [&](UpdateInfo &u) { u.download_url = server.url("/missing"); }, true,
       "Download file size mismatch: expected " + size_text + ", got " +
           std::to_string(kMissingPage.size())},
      {"63-digit checksum", [&](UpdateInfo &u) { u.checksum = short63; }, true,
       "Failed to decode checksum `" + short63 + "`"},
      {"62-digit checksum", [&](UpdateInfo &u) { u.checksum = short62; }, true,
       "Downloaded file checksum mismatch"},
      {"wrong checksum", [&](UpdateInfo &u) { u.checksum = wrong; }, true,
       "Downloaded file checksum mismatch"},
      {"oversize body", [&](UpdateInfo &u) { u.download_url = server.url("/oversize"); }, true,
       "Download file size mismatch: expected " + size_text + ", got more than " + size_text},
      {"cut connection", [&](UpdateInfo &u) { u.download_url = server.url("/cut"); }, true,
       "Failed to download update"},
      {"http URL", [&](UpdateInfo &u) { u.download_url = "http://127.0.0.1:9/files/Setup.exe"; },
       true, "Failed to download update"},
      {"redirect to http", [&](UpdateInfo &u) { u.download_url = server.url("/to-http"); }, true,
       "Failed to download update"},
      {"untrusted certificate", [](UpdateInfo &) {}, false, "Failed to download update"},
  };
  for (const auto &c : cases) {
    auto target = dir.path() / "Setup.exe";
    // Puts the old installer back for each case, so that the check after the download can show it
    // was left untouched.
    write_file(target, "the installer of an earlier release");
    UpdateInfo info = installer_info(server, "Setup.exe");
    c.change(info);
    auto r = download_update(target, info, c.trust ? trusting() : DownloadOptions{});
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().display(), c.error) << c.name << ": " << r.error().display_chain();
    EXPECT_EQ(read_file(target), "the installer of an earlier release") << c.name;
    EXPECT_FALSE(fs::exists(dir.path() / "Setup.~exe")) << c.name;
  }
}

TEST_F(UpdateDownloadTest, AFailedRenameLeavesNoTemporaryFile) {
  // A folder in the installer's place that holds a file: the verified download cannot take it.
  auto target = dir.path() / "Setup.exe";
  fs::create_directory(target);
  write_file(target / "inside.txt", "x");
  // The download and its verification succeed here and only the last step, the rename, fails. The
  // temporary file must be removed on that path too, and the content of the folder must survive.
  auto r = download_update(target, installer_info(server, "Setup.exe"), trusting());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "Failed to rename update file to `" + target.string() + "`.");
  EXPECT_FALSE(fs::exists(dir.path() / "Setup.~exe"));
  EXPECT_EQ(read_file(target / "inside.txt"), "x");
}

TEST_F(UpdateDownloadTest, AStopRequestEndsTheDownload) {
  auto info = installer_info(server, "Setup.exe", "/stall");
  auto options = trusting();
  // Asks to stop from the first time it is called, while the server stalls. The download must
  // notice this without waiting for data, hence the limit of 4 seconds below.
  options.stop_requested = [] { return true; };
  auto started = std::chrono::steady_clock::now();
  auto r = download_update(dir.path() / "Setup.exe", info, options);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "Failed to download update");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
  EXPECT_FALSE(fs::exists(dir.path() / "Setup.~exe"));
}

TEST_F(UpdateDownloadTest, ALinkAtTheTemporaryNameIsReplacedNotFollowed) {
  auto outside = dir.path() / "outside.txt";
  write_file(outside, "keep me");
  fs::create_directory(dir.path() / "updates");
  // If the download opened this name for writing as it stands, the bytes would go through the link
  // into "outside.txt".
  fs::create_symlink(outside, dir.path() / "updates" / "Setup.~exe");
  ASSERT_TRUE(download_update(dir.path() / "updates" / "Setup.exe",
                              installer_info(server, "Setup.exe"), trusting()));
  EXPECT_EQ(read_file(outside), "keep me");
}

TEST_F(UpdateDownloadTest, VerificationOfFilesOnDisk) {
  auto info = installer_info(server, "Setup.exe");
  auto target = dir.path() / "Setup.exe";
  auto missing = verify_update_file(target, info);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), "Failed to read metadata of file `" + target.string() + "`");

  write_file(target, "short");
  auto small = verify_update_file(target, info);
  ASSERT_FALSE(small);
  // Both size and checksum are wrong for this file, and the size is what gets reported: 5 bytes
  // for "short".
  EXPECT_EQ(small.error().display(),
            "Download file size mismatch: expected " + std::to_string(kInstallerBytes) + ", got 5");

  write_file(target, installer_bytes());
  UpdateInfo upper = info;
  // Hex digits in a checksum may be in either case. The cast to `unsigned char` is needed because
  // `std::toupper` is undefined for negative values.
  for (auto &c : upper.checksum)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(verify_update_file(target, upper));

  auto link = dir.path() / "Link.exe";
  // The link leads to a file that has just passed verification, so the refusal is due to the link
  // alone.
  fs::create_symlink(target, link);
  EXPECT_FALSE(verify_update_file(link, info)); // a link is not the installer
}

TEST_F(UpdateDownloadTest, AnUncreatableFolderIsNamed) {
  write_file(dir.path() / "file", "x");
  auto folder = dir.path() / "file" / "Updates";
  // `create_updates_dir` does the work and the wrapper adds the folder to the error. The path runs
  // through a regular file, so creation must fail.
  auto r = with_create_updates_dir_context(create_updates_dir(folder), folder);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "Failed to create updates directory `" + folder.string() + "`");
  // None of the three levels exists yet, so the parents have to be created as well. A successful
  // result passes through the wrapper.
  EXPECT_TRUE(with_create_updates_dir_context(create_updates_dir(dir.path() / "a" / "b" / "c"),
                                              dir.path()));
  EXPECT_TRUE(fs::is_directory(dir.path() / "a" / "b" / "c"));
}

TEST(UpdateFileNames, TemporaryPath) {
  // The last extension is replaced by ".~exe" whatever it was, and a name without one gets it
  // appended. Only the last part counts, so "Setup.1.msi" keeps its ".1".
  EXPECT_EQ(temporary_download_path("/u/Setup.exe"), fs::path("/u/Setup.~exe"));
  EXPECT_EQ(temporary_download_path("/u/Setup"), fs::path("/u/Setup.~exe"));
  EXPECT_EQ(temporary_download_path("/u/Setup.1.msi"), fs::path("/u/Setup.1.~exe"));
}

TEST(UpdateFileNames, PlainNamesOnly) {
  for (const char *ok : {"Setup.exe", "Quillstone 6.2 Setup.exe", ".hidden"})
    EXPECT_TRUE(is_plain_file_name(ok)) << ok;
  // Both kinds of slash and the drive form "C:Setup.exe" are refused, since each could lead out of
  // the updates folder once joined to it.
  for (const char *bad :
       {"", ".", "..", "../Setup.exe", "a/b.exe", "a\\b.exe", "C:Setup.exe", "/etc/passwd"})
    EXPECT_FALSE(is_plain_file_name(bad)) << bad;
  // The length is given because a plain C string would end at the zero byte and be read as the
  // valid name "a".
  EXPECT_FALSE(is_plain_file_name(std::string_view("a\0b", 3)));
}

} // namespace
} // namespace quillstone::update
