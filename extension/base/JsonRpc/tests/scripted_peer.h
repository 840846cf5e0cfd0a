// The far end of a connection under test: two pipes, and the peer's side of them read
// and written by the test as a server would.
//
//   ScriptedPeer peer;
//   TJsonRpcConnection conn(peer.client_read_fd(), peer.client_write_fd());
//   auto body = peer.ReadFrame();          // what the connection sent
//   peer.Send(R"({"jsonrpc":"2.0","id":"1","result":{}})");
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/log.h"
#include "support/write_all.h"

namespace corvane::jsonrpc::testing {

/// How long a test waits for something that should happen at once before it fails
/// (a bound against hangs, never a measure).
inline constexpr int kPatienceMs = 10000;

class ScriptedPeer {
public:
  ScriptedPeer() {
    int to_client[2], to_peer[2];
    if (pipe2(to_client, O_CLOEXEC) != 0 || pipe2(to_peer, O_CLOEXEC) != 0)
      ADD_FAILURE() << "pipe2 failed";
    client_read_ = to_client[0];
    write_fd_ = to_client[1];
    read_fd_ = to_peer[0];
    client_write_ = to_peer[1];
  }
  ~ScriptedPeer() {
    CloseWrite();
    CloseRead();
  }
  /// The connection's ends; the connection owns them once it is given them.
  int client_read_fd() const { return client_read_; }
  int client_write_fd() const { return client_write_; }

  /// Writes raw bytes to the connection.
  void SendRaw(std::string_view bytes) { ASSERT_EQ(kestrine::write_all(write_fd_, bytes), 0); }
  /// Writes one framed body.
  void Send(std::string_view body) {
    SendRaw(fmt::format("Content-Length: {}\r\n\r\n{}", body.size(), body));
  }

  /// The next frame's body the connection wrote; none when nothing came in time or the
  /// connection closed its end.
  std::optional<std::string> ReadFrame() {
    std::string header;
    while (header.size() < 4 || header.compare(header.size() - 4, 4, "\r\n\r\n") != 0) {
      char c;
      if (!ReadExact(&c, 1))
        return std::nullopt;
      header.push_back(c);
    }
    size_t at = header.find("Content-Length: ");
    if (at == std::string::npos)
      return std::nullopt;
    size_t length = std::stoul(header.substr(at + 16));
    std::string body(length, '\0');
    if (!ReadExact(body.data(), length))
      return std::nullopt;
    return body;
  }
  nlohmann::json ReadMessage() {
    auto body = ReadFrame();
    if (!body) {
      ADD_FAILURE() << "no frame from the connection";
      return nullptr;
    }
    return nlohmann::json::parse(*body);
  }

  /// Ends the stream to the connection (the connection reads end of file).
  void CloseWrite() {
    if (write_fd_ >= 0)
      close(write_fd_);
    write_fd_ = -1;
  }
  /// Stops reading: the connection's writes fail.
  void CloseRead() {
    if (read_fd_ >= 0)
      close(read_fd_);
    read_fd_ = -1;
  }

private:
  bool ReadExact(char *data, size_t n) {
    while (n > 0) {
      pollfd p{read_fd_, POLLIN, 0};
      if (poll(&p, 1, kPatienceMs) <= 0)
        return false;
      ssize_t got = read(read_fd_, data, n);
      if (got <= 0)
        return false;
      data += got;
      n -= static_cast<size_t>(got);
    }
    return true;
  }

  int client_read_ = -1, client_write_ = -1;
  int read_fd_ = -1, write_fd_ = -1;
};

/// Waits until `condition` holds, at most `kPatienceMs`; whether it held.
inline bool Eventually(const std::function<bool()> &condition) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

} // namespace corvane::jsonrpc::testing
