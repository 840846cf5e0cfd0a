// The update check against the loopback update service.
#include <gtest/gtest.h>

#include <fstream>

#include "quillstone/update/update_check.h"
#include "update_server_fixture.h"

namespace quillstone::update {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Gives the check a fixed machine GUID and a failing SMBIOS table, so the client data does not
// depend on the computer the tests run on. Tests that expect success run with that failure in
// place, so a missing table must not fail the check.
class FixedFacts final : public MachineFacts {
public:
  kestrine::Result<std::string> machine_guid() const override {
    return std::string("3d1219c7c4c5404aaa1f6d2a48adfda4");
  }
  kestrine::Result<std::vector<uint8_t>> smbios_table() const override {
    return kestrine::fail("no table");
  }
};

// Reads in binary mode so that line ends arrive unchanged. A file that cannot be opened gives an
// empty string, so comparing with non-empty text also fails when the file is missing.
std::string read_file(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class UpdateCheckTest : public ::testing::Test {
protected:
  // The context keeps the addresses of `settings` and of `facts` and owns neither. Callers build
  // it inside the call to `check_for_updates`, so even a temporary settings object would live
  // until that call returns.
  UpdateCheckContext context(const UpdateServiceSettings &settings) {
    UpdateCheckContext c;
    c.app_id = "quillstone";
    c.app_name = "Quillstone";
    c.version = quillstone::Version{6, 1, 0, 0};
    c.channel = UpdateChannel::Tessaly;
    c.client_name = "Quillstone IDE";
    c.client_version = "6.1";
    c.settings = &settings;
    c.machine = &facts;
    return c;
  }
  // Runs the check against the loopback server and the fixture's folder. The defaults, a manual
  // check without download, suit tests that only look at the answer.
  kestrine::Result<UpdateCheckResponse> check(UpdateCheckMode mode = UpdateCheckMode::Manual,
                                              bool auto_download = false) {
    return check_for_updates(context(server.settings()), {mode, auto_download, updates.string()});
  }

  FixedFacts facts;
  // A reference to what `update_server()` hands out, not a server made by the fixture. Tests
  // therefore set the answer they need and measure `downloads` as a difference rather than as an
  // absolute count.
  UpdateServer &server = update_server();
  https_testing::TempDir dir;
  // Built from `dir`, so it must stay declared after it. This only forms the path; creating the
  // folder is left to the check or to the test.
  fs::path updates = dir.path() / "Local" / "Updates";
};

TEST_F(UpdateCheckTest, NoOfferCreatesTheFolderOnly) {
  // The two arguments are JSON texts for the minor and the major offer, in that order; "null"
  // means no offer.
  server.set_answer(200, answer("null", "null"));
  auto r = check();
  ASSERT_TRUE(r) << r.error().display_chain();
  EXPECT_EQ(r->app_name, "Quillstone - Tessaly");
  EXPECT_EQ(r->current_version, "6.1.0.0");
  EXPECT_FALSE(r->minor_update || r->major_update || r->release_notes_html_path ||
               r->verified_installer_path);
  EXPECT_TRUE(fs::is_directory(updates));
  EXPECT_TRUE(fs::is_empty(updates));
}

TEST_F(UpdateCheckTest, SendsTheSignedRequestAsJson) {
  server.set_answer(200, answer("null", "null"));
  ASSERT_TRUE(check(UpdateCheckMode::Auto));
  EXPECT_EQ(server.last_content_type(), "application/json");
  auto body = ojson::parse(server.last_body());
  // The names are collected in a vector, so the comparison covers their order as well as their
  // presence. It relies on `ojson` keeping members in the order of the text, since the expected
  // list is not alphabetical.
  std::vector<std::string> names;
  for (auto &[k, v] : body.items())
    names.push_back(k);
  EXPECT_EQ(names, (std::vector<std::string>{"app_id", "channel", "platform", "current_version",
                                             "mode", "client_info"}));
  EXPECT_EQ(body["channel"], "tessaly");
  EXPECT_EQ(body["platform"], "win-x64");
  EXPECT_EQ(body["current_version"], "6.1.0.0");
  EXPECT_EQ(body["mode"], "auto");
  EXPECT_EQ(body["client_info"]["name"], "Quillstone IDE");
  EXPECT_EQ(body["client_info"]["user_id"], body["client_info"]["device_id"]);
  EXPECT_EQ(body["client_info"]["signature"].get<std::string>().size(), 44u);
}

TEST_F(UpdateCheckTest, MajorOnlyGivesItsPage) {
  ojson major = release_for(server, "Major.exe", "7.0.0.0", "# Seven");
  server.set_answer(200, answer("null", signed_offer(major)));
  auto r = check();
  ASSERT_TRUE(r) << r.error().display_chain();
  ASSERT_TRUE(r->major_update);
  EXPECT_FALSE(r->minor_update);
  EXPECT_EQ(r->major_update->version, "7.0.0.0");
  EXPECT_EQ(r->release_notes_html_path, (updates / "ReleaseNotes.html").string());
  // The notes were given as Markdown "# Seven"; finding the heading element shows that they were
  // converted to HTML rather than copied.
  EXPECT_NE(read_file(updates / "ReleaseNotes.html").find("<h1>Seven</h1>"), std::string::npos);
}

TEST_F(UpdateCheckTest, BothOffersChooseTheMinor) {
  // The minor notes use a table and strikethrough, which are extensions to basic Markdown, so the
  // page comes out right only if the converter has both turned on.
  ojson minor =
      release_for(server, "Minor.exe", "6.2.0.0", "| a | b |\n|---|---|\n| ~~1~~ | 2 |\n");
  ojson major = release_for(server, "Major.exe", "7.0.0.0", "# Seven");
  server.set_answer(200, answer(signed_offer(minor), signed_offer(major)));
  auto r = check();
  ASSERT_TRUE(r) << r.error().display_chain();
  ASSERT_TRUE(r->minor_update && r->major_update);
  EXPECT_EQ(r->minor_update->file_name, "Minor.exe");
  EXPECT_EQ(r->major_update->file_name, "Major.exe");
  std::string page = read_file(updates / "ReleaseNotes.html");
  EXPECT_NE(page.find("<table>"), std::string::npos);
  EXPECT_NE(page.find("<del>1</del>"), std::string::npos);
  // "Seven" occurs only in the notes of the major release. Its absence shows that the page is made
  // from the minor notes alone, although both offers are returned.
  EXPECT_EQ(page.find("Seven"), std::string::npos);
}

TEST_F(UpdateCheckTest, NoNotesWritesThePlainText) {
  server.set_answer(200, answer(signed_offer(release_for(server, "Setup.exe")), "null"));
  auto r = check();
  ASSERT_TRUE(r) << r.error().display_chain();
  // The whole file is compared, so the fallback text must stand alone without any HTML around it.
  EXPECT_EQ(read_file(updates / "ReleaseNotes.html"), "(No release notes)");
}

TEST_F(UpdateCheckTest, ModeAndAutomaticDownload) {
  struct Case {
    UpdateCheckMode mode;
    bool auto_download;
    bool file_there;
    bool reported;
    int downloads;
  };
  // A download takes place only for an automatic check with `auto_download` set and no installer
  // in the folder. A matching file that is already there is reported in both modes and costs no
  // download, as the last two rows show.
  const Case cases[] = {
      {UpdateCheckMode::Auto, true, false, true, 1},
      {UpdateCheckMode::Auto, false, false, false, 0},
      {UpdateCheckMode::Manual, true, false, false, 0},
      {UpdateCheckMode::Manual, false, false, false, 0},
      {UpdateCheckMode::Manual, true, true, true, 0},
      {UpdateCheckMode::Auto, true, true, true, 0},
  };
  server.set_answer(200, answer(signed_offer(release_for(server, "Setup.exe")), "null"));
  for (const auto &c : cases) {
    // Each case starts without the folder. Otherwise the installer fetched by the first case would
    // still be there for the second, which expects none to be reported.
    fs::remove_all(updates);
    if (c.file_there) {
      fs::create_directories(updates);
      // The stream is a temporary, so it is flushed and closed at the end of this statement,
      // before the check reads the file.
      std::ofstream(updates / "Setup.exe", std::ios::binary) << installer_bytes();
    }
    int before = server.downloads;
    auto r = check(c.mode, c.auto_download);
    ASSERT_TRUE(r) << r.error().display_chain();
    std::string what = std::string(mode_text(c.mode)) + (c.auto_download ? " +download" : "") +
                       (c.file_there ? " +file" : "");
    EXPECT_EQ(r->verified_installer_path.has_value(), c.reported) << what;
    if (c.reported) {
      EXPECT_EQ(*r->verified_installer_path, (updates / "Setup.exe").string()) << what;
    }
    EXPECT_EQ(server.downloads - before, c.downloads) << what;
  }
}

TEST_F(UpdateCheckTest, AWrongInstallerIsNotReported) {
  server.set_answer(200, answer(signed_offer(release_for(server, "Setup.exe")), "null"));
  fs::create_directories(updates);
  // The file has the offered name but other content. A manual check downloads nothing in its
  // place, so the check succeeds and simply reports no installer.
  std::ofstream(updates / "Setup.exe", std::ios::binary) << "not the installer";
  auto r = check();
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->verified_installer_path);
}

TEST_F(UpdateCheckTest, FolderProblemsLeaveBothPathsNull) {
  server.set_answer(200, answer(signed_offer(release_for(server, "Setup.exe")), "null"));
  // A regular file in the place of a parent folder makes it impossible to create "file/Updates"
  // below it. The second folder in the loop fails for another reason: it is relative.
  std::ofstream(dir.path() / "file") << "x";
  for (std::string folder :
       {(dir.path() / "file" / "Updates").string(), std::string("relative/Updates")}) {
    auto r = check_for_updates(context(server.settings()), {UpdateCheckMode::Auto, true, folder});
    // A folder that cannot be used does not fail the check. The offer is still returned, and only
    // the two paths that depend on the folder stay empty.
    ASSERT_TRUE(r) << folder;
    EXPECT_TRUE(r->minor_update) << folder;
    EXPECT_FALSE(r->release_notes_html_path || r->verified_installer_path) << folder;
  }
  EXPECT_FALSE(fs::exists("relative"));
}

TEST_F(UpdateCheckTest, AnOfferWithAPathForANameGetsNoInstaller) {
  ojson minor = release_for(server, "Setup.exe");
  // The name is changed before signing, so the signature matches it and the check succeeds. What
  // keeps the installer from being fetched is the name itself.
  minor["file_name"] = "../Setup.exe";
  server.set_answer(200, answer(signed_offer(minor), "null"));
  int before = server.downloads;
  auto r = check(UpdateCheckMode::Auto, true);
  ASSERT_TRUE(r) << r.error().display_chain();
  EXPECT_FALSE(r->verified_installer_path);
  EXPECT_EQ(server.downloads, before);
  // This is where "../Setup.exe" would end up when joined to the updates folder.
  EXPECT_FALSE(fs::exists(updates.parent_path() / "Setup.exe"));
}

TEST_F(UpdateCheckTest, Failures) {
  ojson good = release_for(server, "Setup.exe");
  ojson tampered = release_for(server, "Major.exe", "7.0.0.0");
  std::string bad_major = signed_offer(tampered);
  // The version is altered after signing, which breaks the signature. The 9 characters replaced
  // are the version and its two quotes, so the text remains valid JSON.
  bad_major.replace(bad_major.find("\"7.0.0.0\""), 9, "\"7.0.0.1\"");
  struct Case {
    const char *name;
    int status;
    std::string body;
    std::string error;
  };
  // The first case pairs a good minor offer with a bad major one: a single bad signature fails the
  // whole check instead of dropping that offer. The 302 case shows that a redirect is reported as
  // a status.
  const Case cases[] = {
      {"bad major signature", 200, answer(signed_offer(good), bad_major),
       "Failed to verify major update signature"},
      {"404", 404, "nothing here", "Update check failed with status: 404 Not Found"},
      {"redirect", 302, "", "Update check failed with status: 302 Found"},
      {"not an answer", 200, "[]",
       "Failed to parse update response: invalid type: sequence, expected struct UpdateResponse"},
  };
  for (const auto &c : cases) {
    // Clears the folder so that its absence after the check says something about this case.
    fs::remove_all(updates);
    server.set_answer(c.status, c.body);
    auto r = check();
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().display(), c.error) << c.name;
    EXPECT_FALSE(fs::exists(updates)) << c.name; // a failed check writes nothing
  }
}

TEST_F(UpdateCheckTest, NoConnection) {
  // Each variant changes a named copy of the settings, which leaves the server's own settings
  // alone and outlives the context pointing to it.
  UpdateServiceSettings closed = server.settings();
  closed.service_url = "https://127.0.0.1:" + std::to_string(https_testing::closed_port());
  auto r = check_for_updates(context(closed), {UpdateCheckMode::Manual, false, updates.string()});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "Failed to connect to update server");

  UpdateServiceSettings untrusted = server.settings();
  // Without the extra CA file the server's certificate is not trusted. The top-level message is
  // the same as for a closed port.
  untrusted.extra_ca_file.reset();
  r = check_for_updates(context(untrusted), {UpdateCheckMode::Manual, false, updates.string()});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "Failed to connect to update server");

  UpdateServiceSettings plain = server.settings();
  // A plain http URL is refused with a message of its own, not as a failed connection.
  plain.service_url = "http://127.0.0.1:9";
  r = check_for_updates(context(plain), {UpdateCheckMode::Manual, false, updates.string()});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "Failed to check for updates: only https URLs are allowed");
}

TEST_F(UpdateCheckTest, AStallBeforeTheHeadersTimesOut) {
  server.set_answer(200, answer("null", "null"), UpdateServer::Stall::BeforeHeaders);
  auto started = std::chrono::steady_clock::now();
  auto r = check();
  // Ends the stall before the first assertion, because a failing `ASSERT_FALSE` leaves the test at
  // once and would leave the stalling answer set.
  server.set_answer(200, answer("null", "null"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "Update check timed out after 5 seconds");
  auto waited = std::chrono::steady_clock::now() - started;
  // The lower bound shows that the check really waited for its 5 seconds, with 100 ms allowed for
  // timer differences; the upper one leaves 3 seconds for a slow machine.
  EXPECT_GE(waited, std::chrono::milliseconds(4900));
  EXPECT_LT(waited, std::chrono::seconds(8));
}

TEST_F(UpdateCheckTest, AStallInTheBodyIsAReadError) {
  // Here the headers do arrive, so the failure belongs to reading the answer and carries the parse
  // prefix instead of the timeout text.
  server.set_answer(200, "", UpdateServer::Stall::InBody);
  auto r = check();
  server.set_answer(200, answer("null", "null"));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().display().starts_with("Failed to parse update response: "))
      << r.error().display();
  EXPECT_FALSE(fs::exists(updates));
}

TEST(UpdateCheckParams, DebugText) {
  // The literal holds one backslash, and the expected text also has one: the path is printed in
  // quotes but not escaped.
  UpdateCheckRequestParams p{UpdateCheckMode::Manual, true, "C:\\Updates"};
  EXPECT_EQ(p.debug_text(), "UpdateCheckRequestParams { mode: Manual, auto_download: true, "
                            "updates_dir: \"C:\\Updates\" }");
}

} // namespace
} // namespace quillstone::update
