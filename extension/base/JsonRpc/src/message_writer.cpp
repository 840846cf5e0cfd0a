/*
 * Serializes messages and writes them as frames to a descriptor, one at a time under a mutex.
 * Write and WriteRaw both end in SendFrame, which builds the frame in a reused buffer and hands it
 * to WriteAll. A full pipe makes WriteAll wait in poll, where Interrupt can reach it without the
 * mutex. For the trace log, HideEnvironmentValues masks a copy of the text; the text sent is
 * unchanged.
 */
#include "corvane/jsonrpc/message_writer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "corvane/log/log.h"
#include "lsp_transport/framing.h"

namespace corvane::jsonrpc {

using log::category::JsonRpc;

TMessageWriter::TMessageWriter(int fd, TJsonRpcMessageSerializer &codec)
    : fd_(fd), wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), codec_(codec) {
  if (wake_fd_ < 0)
    throw EOSError(std::strerror(errno), errno);
  // Non-blocking mode makes a full pipe return EAGAIN. A blocking write would wait inside the
  // kernel, where the wake event has no effect.
  int flags = fcntl(fd_, F_GETFL);
  if (flags >= 0)
    fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
}

TMessageWriter::~TMessageWriter() {
  Close();
  close(wake_fd_);
}

// Takes no lock, because the writer it has to wake holds mu_. The event stays signalled, so a
// later write that finds the pipe full gives up too.
void TMessageWriter::Interrupt() {
  uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(wake_fd_, &one, sizeof one);
}

int TMessageWriter::WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      // A pipe may accept part of the bytes; the loop goes on with the rest.
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd fds[2] = {{fd_, POLLOUT, 0}, {wake_fd_, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0 && errno != EINTR)
        return errno;
      if (fds[1].revents & POLLIN)
        return EBADF; // interrupted: the connection is closing
      continue;       // room, or an error the next write reports
    }
    return n < 0 ? errno : EIO;
  }
  return 0;
}

void TMessageWriter::Write(const TJsonRpcMessage &message) {
  std::lock_guard lock(mu_);
  std::string body;
  try {
    body = codec_.Write(message);
  } catch (const std::exception &e) {
    log::LogErrorEx(JsonRpc, std::current_exception(), "Serialization error: {}", e.what());
    throw;
  }
  if (log::GetLogLevel() >= log::TLogLevel::Trace)
    log::LogTrace(JsonRpc, "{}", HideEnvironmentValues(body));
  SendFrame(body);
}

void TMessageWriter::WriteRaw(std::string_view bytes) {
  std::lock_guard lock(mu_);
  SendFrame(bytes);
}

void TMessageWriter::SendFrame(std::string_view body) {
  if (fd_ < 0)
    throw EOSError(std::strerror(EBADF), EBADF);
  buffer_.clear();
  lsp_transport::append_frame(buffer_, body);
  if (int error = WriteAll(buffer_); error != 0)
    throw EOSError(std::strerror(error), error);
}

// Needs the mutex, so it waits for a write in progress. Interrupt has to come first if that write
// may be waiting for a peer that does not read.
void TMessageWriter::Close() {
  std::lock_guard lock(mu_);
  if (fd_ < 0)
    return;
  close(fd_);
  fd_ = -1;
}

namespace {

// Names and nesting survive and every leaf is replaced: {"A":"1","B":[2]} becomes
// {"A":"***","B":["***"]}.
void HideValues(nlohmann::ordered_json &json) {
  if (json.is_object() || json.is_array()) {
    for (auto &element : json)
      HideValues(element);
  } else {
    json = "***";
  }
}

void HideUnder(nlohmann::ordered_json &json) {
  if (json.is_object()) {
    for (auto &[name, value] : json.items()) {
      if (name == "envVars")
        HideValues(value);
      else
        HideUnder(value);
    }
  } else if (json.is_array()) {
    for (auto &element : json)
      HideUnder(element);
  }
}

} // namespace

std::string HideEnvironmentValues(std::string_view body) {
  // Spares the parse and the dump for bodies that do not contain the name.
  if (body.find("\"envVars\"") == std::string_view::npos)
    return std::string(body);
  auto json = nlohmann::ordered_json::parse(body, nullptr, false);
  // Text that does not parse cannot be masked member by member, so none of it is logged.
  if (json.is_discarded())
    return "(a message with environment values)";
  HideUnder(json);
  return json.dump();
}

} // namespace corvane::jsonrpc
