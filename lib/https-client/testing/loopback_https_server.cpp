/*
 * Runs an HTTPS server inside the test process, on a certificate made for it by the `openssl`
 * program. The constructor works in a fixed order: make the key and certificate in a temporary
 * folder, load them, register the routes, bind a port, then listen on a background thread until
 * the destructor stops it. The helpers for the proxy variables, the temporary folder, child
 * processes and an unused port also work on their own.
 */
#include "loopback_https_server.h"

#include <cstdlib>
#include <random>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

extern char **environ;

namespace https_testing {

namespace {
constexpr int kCertificateDays = 2;
constexpr auto kStartWait = std::chrono::seconds(10);
} // namespace

// The last argument of 1 replaces values already in the environment. `setenv` is not thread-safe
// against readers, so call this before other threads start.
void bypass_proxies() {
  ::setenv("no_proxy", "127.0.0.1,localhost", 1);
  ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
}

TempDir::TempDir() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("qs-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    // `create_directory` returns false when the folder already exists, so a name clash leads to
    // another attempt, while other errors throw at once.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  // The `error_code` overload reports a failed removal through `ec` instead of throwing out of the
  // destructor.
  std::filesystem::remove_all(path_, ec);
}

bool run_program(const std::vector<std::string> &argv) {
  std::vector<char *> args;
  for (const auto &a : argv)
    args.push_back(const_cast<char *>(a.c_str()));
  // The array borrows the strings of `argv`, and the null pointer marks its end for
  // `posix_spawnp`.
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0)
    return false;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid)
    return false;
  // A program ended by a signal has no exit status and counts as a failure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

LoopbackHttpsServer::LoopbackHttpsServer(const std::function<void(httplib::Server &)> &routes) {
  auto cert = dir_.path() / "cert.pem";
  auto key = dir_.path() / "key.pem";
  bool made =
      run_program({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                   "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key.string(), "-out",
                   cert.string(), "-days", std::to_string(kCertificateDays), "-subj",
                   "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"});
  if (!made)
    throw std::runtime_error("openssl could not make the test certificate");
  server_ = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
  if (!server_->is_valid())
    throw std::runtime_error("the test HTTPS server cannot load its certificate");
  routes(*server_);
  // Binding before the thread starts means `port_` is final before `listen_after_bind` runs.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0)
    throw std::runtime_error("the test HTTPS server cannot bind a loopback port");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  auto deadline = std::chrono::steady_clock::now() + kStartWait;
  while (!server_->is_running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

LoopbackHttpsServer::~LoopbackHttpsServer() {
  // The flag goes up first so that handlers polling it return and the join can finish. `dir_` is
  // declared first and therefore removed last, after the thread has ended.
  stopping_ = true;
  server_->stop();
  if (thread_.joinable())
    thread_.join();
}

std::string LoopbackHttpsServer::url(std::string_view path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

int closed_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port, which `getsockname` then writes into `addr`.
  addr.sin_port = 0;
  ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

} // namespace https_testing
