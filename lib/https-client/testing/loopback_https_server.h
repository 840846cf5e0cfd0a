// A loopback HTTPS server for tests: cpp-httplib on 127.0.0.1 with a self-signed
// certificate that `openssl` makes at start in a fresh temporary folder.
//
//   LoopbackHttpsServer server([](httplib::Server& s) {
//     s.Get("/hello", [](const httplib::Request&, httplib::Response& r) { r.set_content("hi",
//     "text/plain"); });
//   });
//   client options: extra_ca_file = server.ca_file();  URL: server.url("/hello")
//
// The certificate names 127.0.0.1 and localhost. Routes are set before the server
// listens. Handlers that wait should poll `stopping()` so that the destructor, which
// stops the server and joins its threads, does not wait for them. Tests that use it
// should also call `bypass_proxies()`, so that an environment proxy never sees loopback.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace https_testing {

/// Sets `no_proxy` and `NO_PROXY` to "127.0.0.1,localhost" for this process.
void bypass_proxies();

/// A fresh empty folder below the system's temporary folder, removed with the object.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::filesystem::path &path() const { return path_; }

private:
  std::filesystem::path path_;
};

/// Runs a program with an argument vector (no shell) and waits; true on exit status 0.
bool run_program(const std::vector<std::string> &argv);

class LoopbackHttpsServer {
public:
  explicit LoopbackHttpsServer(const std::function<void(httplib::Server &)> &routes);
  ~LoopbackHttpsServer();
  LoopbackHttpsServer(const LoopbackHttpsServer &) = delete;
  LoopbackHttpsServer &operator=(const LoopbackHttpsServer &) = delete;

  int port() const { return port_; }
  /// "https://127.0.0.1:<port>" followed by `path`.
  std::string url(std::string_view path) const;
  /// The PEM file of the server's certificate, to be trusted by clients.
  std::string ca_file() const { return (dir_.path() / "cert.pem").string(); }
  bool stopping() const { return stopping_.load(); }

private:
  TempDir dir_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  int port_ = 0;
};

/// A loopback port on which nothing listens (bound once, then closed).
int closed_port();

} // namespace https_testing
