// The update requests through the router, against a loopback update service.
#include <gtest/gtest.h>

#include <fstream>

#include "kestrine/server/server_state.h"
#include "quillstone/server/update_methods.h"
#include "update_server_fixture.h"

namespace quillstone::server {
namespace {

using namespace kestrine::server;
using namespace quillstone::update::testing;
using lsp_transport::Request;
using lsp_transport::RequestId;
using lsp_transport::Response;
namespace fs = std::filesystem;

// Calls the router in process, with no transport between, while the update service behind it
// answers over loopback. A test sets the service's answer, runs a check, and hands the offer from
// the result to a download. The two calls depend on each other through the session kept in the
// server state: a download is accepted only if it matches what the last check offered, so the
// check has to come first.
class UpdateMethodsTest : public ::testing::Test {
protected:
  UpdateMethodsTest() : state(settings()) {
    register_update_requests(router);
    update_session(state).settings = update_server().settings();
    state.client_info = ClientInfo{"Quillstone IDE", std::string("6.1")};
  }

  // Static because the constructor calls it to build the state, before the fixture is complete.
  static ServerSettings settings() {
    ServerSettings s;
    s.version = "6.1.0.0";
    s.tessaly_edition = true;
    return s;
  }

  Response call(std::string method, json params, int64_t id = 1) {
    return router.handle_request(state,
                                 Request{RequestId(id), std::move(method), std::move(params)});
  }
  Response check(bool auto_download = false) {
    json p = json::object();
    // Mode 0 goes with automatic download and 1 with a manual check, so the two members sent
    // agree.
    p["mode"] = auto_download ? 0 : 1;
    p["autoDownload"] = auto_download;
    p["updatesDir"] = updates.string();
    return call("corvane/update/check", p);
  }
  Response download(const json &update, std::string dir = "", int64_t id = 2) {
    json p = json::object();
    // An empty folder stands for the fixture's own Updates folder, so a test that only needs
    // another id can pass "".
    p["updatesDir"] = dir.empty() ? updates.string() : dir;
    p["update"] = update;
    return call("corvane/update/download", p, id);
  }
  void offer(const ojson &minor) {
    update_server().set_answer(200, answer(signed_offer(minor), "null"));
  }

  UpdateServer &server = update_server();
  https_testing::TempDir dir;
  fs::path updates = dir.path() / "Updates";
  ServerState state;
  Router router;
};

TEST_F(UpdateMethodsTest, CheckThenDownloadTheOffer) {
  offer(release_for(server, "Setup.exe"));
  Response r = check();
  ASSERT_FALSE(r.error) << r.error->message;
  EXPECT_EQ((*r.result)["appName"], "Quillstone - Tessaly");
  EXPECT_EQ((*r.result)["releaseNotesHtmlPath"], (updates / "ReleaseNotes.html").string());
  EXPECT_TRUE((*r.result)["verifiedInstallerPath"].is_null());
  json minor = (*r.result)["minorUpdate"];

  // The counter is compared with its value at this point, so downloads made earlier do not matter.
  int before = server.downloads;
  Response d = download(minor);
  ASSERT_FALSE(d.error) << d.error->message;
  EXPECT_EQ((*d.result)["verifiedInstallerPath"], (updates / "Setup.exe").string());
  EXPECT_EQ(server.downloads, before + 1);
  Response again = download(minor);
  ASSERT_FALSE(again.error);
  EXPECT_EQ(server.downloads, before + 1); // the verified file is answered without a request
  // The first check answered null here; now that Setup.exe lies in the folder, a check alone
  // reports its path.
  Response manual = check();
  EXPECT_EQ((*manual.result)["verifiedInstallerPath"], (updates / "Setup.exe").string());
}

TEST_F(UpdateMethodsTest, RefusesWhatTheCheckDidNotOffer) {
  offer(release_for(server, "Setup.exe"));
  ASSERT_FALSE(check().error);
  json minor = *check().result;
  minor = minor["minorUpdate"];
  struct Case {
    const char *name;
    // Changes the offer, the target folder or neither of the two's other members, so each case
    // departs from an acceptable request in one respect.
    std::function<void(json &, std::string &)> change;
    std::string error;
  };
  const Case cases[] = {
      {"other URL",
       [](json &u, std::string &) { u["downloadUrl"] = update_server().url("/files/Other.exe"); },
       "The update was not offered by the last update check"},
      {"other size", [](json &u, std::string &) { u["fileSize"] = 5; },
       "The update was not offered by the last update check"},
      {"other checksum", [](json &u, std::string &) { u["checksum"] = std::string(64, 'a'); },
       "The update was not offered by the last update check"},
      {"path for a name", [](json &u, std::string &) { u["fileName"] = "../Setup.exe"; },
       "Invalid update file name `../Setup.exe`"},
      {"relative folder", [](json &, std::string &d) { d = "Updates"; },
       "Updates directory `Updates` is not an absolute path"},
  };
  for (const auto &c : cases) {
    // Fresh copies for each case; a change left over from the one before could cause the refusal
    // instead.
    json u = minor;
    std::string folder = updates.string();
    c.change(u, folder);
    Response r = download(u, folder);
    ASSERT_TRUE(r.error) << c.name;
    // JSON-RPC's internal error: the params were readable, and the refusal comes from the update
    // itself.
    EXPECT_EQ(r.error->code, -32603) << c.name;
    EXPECT_EQ(r.error->message, c.error) << c.name;
  }
  // Joined to the Updates folder, "../Setup.exe" would land here, one level up, so this shows that
  // the refused name wrote nothing there.
  EXPECT_FALSE(fs::exists(dir.path() / "Setup.exe"));
}

TEST_F(UpdateMethodsTest, AFolderThatCannotBeCreated) {
  offer(release_for(server, "Setup.exe"));
  json minor = (*check().result)["minorUpdate"];
  // A regular file stands where the path needs a folder, so creating file/Updates has to fail
  // whatever the user's rights.
  std::ofstream(dir.path() / "file") << "x";
  std::string folder = (dir.path() / "file" / "Updates").string();
  Response r = download(minor, folder);
  ASSERT_TRUE(r.error);
  EXPECT_EQ(r.error->message, "Failed to create updates directory `" + folder + "`");
}

TEST_F(UpdateMethodsTest, ACancelledDownloadIsAnswered32800) {
  ojson stalling = release_for(server, "Setup.exe");
  stalling["download_url"] = server.url("/stall");
  offer(stalling);
  json minor = (*check().result)["minorUpdate"];
  // Reports a cancel for id 9 alone, the id given to the download below. The cancel is thus
  // already pending when the download starts.
  state.cancel_requested = [](const RequestId &id) { return id == RequestId(int64_t{9}); };
  auto started = std::chrono::steady_clock::now();
  Response r = download(minor, "", 9);
  ASSERT_TRUE(r.error);
  // The code the Language Server Protocol reserves for a cancelled request.
  EXPECT_EQ(r.error->code, -32800);
  EXPECT_EQ(r.error->message, "Request canceled");
  // The stalling URL is never waited out: the bound shows that the cancel ended the call.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
}

TEST_F(UpdateMethodsTest, BadParamsAndFailedChecks) {
  // Mode 2 fails while the params are read, giving -32602, and the reader's message follows the
  // "Invalid params. " prefix. The 404 further down comes from a check that did run, giving
  // -32603.
  Response bad = call("corvane/update/check",
                      json::parse(R"({"mode":2,"autoDownload":true,"updatesDir":"/u"})"));
  ASSERT_TRUE(bad.error);
  EXPECT_EQ(bad.error->code, -32602);
  EXPECT_EQ(bad.error->message, "Invalid params. invalid value: 2, expected 0 or 1");

  server.set_answer(404, "gone");
  Response failed = check();
  ASSERT_TRUE(failed.error);
  EXPECT_EQ(failed.error->code, -32603);
  EXPECT_EQ(failed.error->message, "Update check failed with status: 404 Not Found");
}

} // namespace
} // namespace quillstone::server
