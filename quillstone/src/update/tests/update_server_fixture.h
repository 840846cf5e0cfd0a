// A loopback update service for the tests of the check and the download: it answers
// POST /v1/updates/check with whatever the test set, and serves an installer.
//
//   UpdateServer& s = update_server();
//   s.set_answer(200, answer(signed_offer(release_for(s, "Setup.exe")), "null"));
//   check_for_updates(context_for(s), params)   // trusts the server through its CA file
//
// The answer may stall before its headers or in its body.
// Routes: /files/<name> the installer bytes (counted), /oversize the installer and more,
// /missing a 404 page, /to-http a redirect to an http URL, /stall an answer that never
// comes while the server runs, /cut half the installer under the whole one's length and
// then a closed connection.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include <httplib.h>

#include "codec/base64.h"
#include "codec/hex.h"
#include "crypto/sha256.h"
#include "loopback_https_server.h"
#include "offer_fixture.h"
#include "quillstone/update/update_check.h"

namespace quillstone::update::testing {

/// The size of the served installer.
inline constexpr size_t kInstallerBytes = 200 * 1024 + 17;
/// The missing-page body of /missing.
inline constexpr std::string_view kMissingPage = "<html><body>Not here</body></html>";

inline const std::string &installer_bytes() {
  static const std::string bytes = [] {
    std::string b(kInstallerBytes, '\0');
    uint32_t x = 2463534242u;
    for (auto &c : b) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      c = static_cast<char>(x);
    }
    return b;
  }();
  return bytes;
}

inline std::string installer_checksum() {
  auto d = crypto::sha256(installer_bytes());
  return codec::encode_hex(d);
}

class UpdateServer {
public:
  UpdateServer()
      : server_([this](httplib::Server &s) {
          s.Post(std::string(kUpdateCheckPath),
                 [this](const httplib::Request &req, httplib::Response &res) {
                   std::unique_lock lock(mu_);
                   last_body_ = req.body;
                   last_content_type_ = req.get_header_value("Content-Type");
                   res.status = status_;
                   bool stall = stall_ == Stall::BeforeHeaders;
                   if (stall_ == Stall::InBody) {
                     // The status and the first bytes go out; the rest never comes.
                     res.set_chunked_content_provider(
                         "application/json", [this](size_t offset, httplib::DataSink &sink) {
                           if (offset == 0)
                             return sink.write("{\"app_id\":", 10);
                           wait_until_stopped();
                           return false;
                         });
                   } else {
                     res.set_content(answer_, "application/json");
                   }
                   lock.unlock();
                   if (stall)
                     wait_until_stopped();
                 });
          s.Get(R"(/files/(.+))", [this](const httplib::Request &, httplib::Response &res) {
            ++downloads;
            res.set_content(installer_bytes(), "application/octet-stream");
          });
          s.Get("/oversize", [](const httplib::Request &, httplib::Response &res) {
            res.set_content(installer_bytes() + "tail", "application/octet-stream");
          });
          s.Get("/missing", [](const httplib::Request &, httplib::Response &res) {
            res.status = 404;
            res.set_content(std::string(kMissingPage), "text/html");
          });
          s.Get("/to-http", [](const httplib::Request &, httplib::Response &res) {
            res.set_redirect("http://127.0.0.1:9/files/Setup.exe");
          });
          s.Get("/cut", [](const httplib::Request &, httplib::Response &res) {
            res.set_content_provider(kInstallerBytes, "application/octet-stream",
                                     [](size_t offset, size_t, httplib::DataSink &sink) {
                                       if (offset > 0)
                                         return false; // closes the connection
                                       return sink.write(installer_bytes().data(),
                                                         kInstallerBytes / 2);
                                     });
          });
          s.Get("/stall", [this](const httplib::Request &, httplib::Response &res) {
            wait_until_stopped();
            res.set_content("late", "text/plain");
          });
        }) {
    settings_.service_url = server_.url("");
    settings_.extra_ca_file = server_.ca_file();
    uint8_t raw[crypto::kEd25519PublicKeyBytes];
    size_t len = sizeof raw;
    EVP_PKEY_get_raw_public_key(test_private_key(), raw, &len);
    settings_.secrets.signing_public_key = codec::encode_base64(std::span<const uint8_t>(raw, len));
  }

  std::string url(std::string_view path) const { return server_.url(path); }
  const std::string &ca_file_path() const { return *settings_.extra_ca_file; }
  const UpdateServiceSettings &settings() const { return settings_; }

  enum class Stall : uint8_t { None, BeforeHeaders, InBody };

  void set_answer(int status, std::string body, Stall stall = Stall::None) {
    std::lock_guard lock(mu_);
    status_ = status;
    answer_ = std::move(body);
    stall_ = stall;
  }
  std::string last_body() {
    std::lock_guard lock(mu_);
    return last_body_;
  }
  std::string last_content_type() {
    std::lock_guard lock(mu_);
    return last_content_type_;
  }

  std::atomic<int> downloads{0};

private:
  void wait_until_stopped() const {
    // Longer than any client's limit in these tests, but never past the server's end.
    for (int i = 0; i < 200 && !server_.stopping(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  https_testing::LoopbackHttpsServer server_;
  UpdateServiceSettings settings_;
  std::mutex mu_;
  int status_ = 200;
  std::string answer_;
  Stall stall_ = Stall::None;
  std::string last_body_;
  std::string last_content_type_;
};

/// One server for the whole test program.
inline UpdateServer &update_server() {
  static UpdateServer *server = [] {
    https_testing::bypass_proxies();
    return new UpdateServer();
  }();
  return *server;
}

/// The canonical members of a release of the served installer under `file_name`, with
/// release notes when given.
inline ojson release_for(UpdateServer &s, std::string_view file_name,
                         std::string_view version = "6.2.0.0",
                         std::optional<std::string> notes = std::nullopt) {
  ojson j;
  j["app_id"] = "quillstone";
  j["version"] = version;
  j["release_date"] = "2025-03-01";
  if (notes)
    j["release_notes"] = *notes;
  j["platform"] = "win-x64";
  j["download_url"] = s.url("/files/" + std::string(file_name));
  j["file_name"] = file_name;
  j["file_size"] = kInstallerBytes;
  j["checksum"] = installer_checksum();
  return j;
}

/// The client's record of the served installer under `file_name`, fetched from `path`.
inline UpdateInfo installer_info(UpdateServer &s, std::string file_name,
                                 std::string_view path = "") {
  UpdateInfo u;
  u.version = "6.2.0.0";
  u.release_date = "2025-03-01";
  u.download_url = s.url(path.empty() ? "/files/" + file_name : std::string(path));
  u.file_name = std::move(file_name);
  u.file_size = kInstallerBytes;
  u.checksum = installer_checksum();
  return u;
}

} // namespace quillstone::update::testing
