/*
 * Reads messages framed by a header block and a Content-Length body from a pipe. ReadMessage
 * parses the headers, then reads, skips or discards the body according to the length. Bytes reach
 * the parsing loops through Fill, which loads the shared buffer once pos_ has used it up, so what
 * one step leaves over serves the next. Failures of the pipe, its end and an interrupt are raised
 * as EOSError, while a bad length gives an empty result and reading can go on.
 */
#include "corvane/jsonrpc/message_reader.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "corvane/exceptions.h"
#include "corvane/log/log.h"
#include "support/ascii.h"

namespace corvane::jsonrpc {

namespace {

constexpr size_t kReadChunk = 4096;

[[noreturn]] void RaiseOSError(int error) { throw EOSError(std::strerror(error), error); }

// The value of the first "Content-Length" line, without its leading spaces.
std::string ContentLengthValue(const THeaderList &headers) {
  // For a value of spaces alone find_first_not_of gives npos; the min turns that into size(),
  // because substr throws for a start beyond the end.
  for (const auto &[name, value] : headers)
    if (kestrine::ascii_iequals(name, "Content-Length"))
      return value.substr(std::min(value.find_first_not_of(' '), value.size()));
  return {};
}

// A length above 0 written in decimal digits; 0 for anything else.
uint64_t ParseContentLength(std::string_view text) {
  // Eighteen digits give at most 999999999999999999, which fits in 64 bits, so the loop below
  // cannot overflow.
  if (text.empty() || text.size() > 18)
    return 0;
  uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return 0;
    // For "42" n goes from 0 to 4 and then to 4 * 10 + 2 = 42.
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  return n;
}

} // namespace

bool IsPipeClosedError(int error_code) {
  return error_code == EBADF || error_code == EPIPE || error_code == ENOTCONN;
}

TMessageReader::TMessageReader(int fd) : fd_(fd), wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (wake_fd_ < 0)
    RaiseOSError(errno);
}

TMessageReader::~TMessageReader() {
  Close();
  close(wake_fd_);
}

// The event is not read back anywhere in this class, so it stays signalled: a waiting Fill wakes,
// and later ones fail as well once they have to poll. Bytes already in the buffer can still be
// consumed.
void TMessageReader::Interrupt() {
  uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(wake_fd_, &one, sizeof one);
}

// On return at least one unread byte is at pos_; otherwise it has thrown. Callers rely on this
// when they index the buffer without a check.
void TMessageReader::Fill() {
  if (pos_ < buffer_.size())
    return;
  buffer_.clear();
  pos_ = 0;
  if (fd_ < 0)
    RaiseOSError(EBADF);
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR)
        continue;
      RaiseOSError(errno);
    }
    // The wake event is tested before the pipe, so an interrupt wins even when data is waiting.
    if (fds[1].revents & POLLIN)
      RaiseOSError(EBADF);
    // A hang-up or error without POLLIN goes on to read, which then reports the end or the cause.
    if (fds[0].revents == 0)
      continue;
    char chunk[kReadChunk];
    ssize_t n = read(fd_, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
      continue;
    if (n < 0)
      RaiseOSError(errno);
    if (n == 0)
      RaiseOSError(EPIPE); // the writer has gone: the end of the pipe
    buffer_.assign(chunk, static_cast<size_t>(n));
    return;
  }
}

// Takes one byte at a time and stops right behind the blank line, so the body's first byte stays
// in the buffer. The caller's list is replaced only after a complete block has arrived.
void TMessageReader::ReadHeaders(THeaderList &headers) {
  static constexpr char kEnd[] = "\r\n\r\n";
  std::string block;
  block.reserve(256);
  size_t matched = 0; // bytes of CR LF CR LF matched so far
  while (matched < 4) {
    Fill();
    char c = buffer_[pos_++];
    block.push_back(c);
    // A CR that breaks the match may itself begin the ending. In CR CR LF CR LF the second CR sets
    // matched back to 1, and the next three bytes complete it.
    if (c == kEnd[matched])
      ++matched;
    else
      matched = c == '\r' ? 1 : 0;
    // Checked whatever has matched: a stream of CRs never matches nothing.
    if (matched < 4 && block.size() > kMaxHeaderBytes)
      throw Exception("Bad message format - header size limit");
  }
  headers.clear();
  size_t start = 0;
  while (start < block.size()) {
    // CR and LF each end a line here, so a CR LF pair produces an empty line between them, which
    // is skipped.
    size_t end = block.find_first_of("\r\n", start);
    if (end == std::string::npos)
      end = block.size();
    std::string_view line(block.data() + start, end - start);
    if (!line.empty()) {
      size_t colon = line.find(':');
      if (colon == std::string_view::npos)
        headers.emplace_back(std::string(line), std::string());
      else
        headers.emplace_back(std::string(line.substr(0, colon)),
                             std::string(line.substr(colon + 1)));
    }
    start = end + 1;
  }
}

std::optional<std::string> TMessageReader::ReadMessage(THeaderList &headers) {
  ReadHeaders(headers);
  std::string value = ContentLengthValue(headers);
  uint64_t length = ParseContentLength(value);
  // Without a usable length the start of the next message is unknown, so what is buffered or
  // pending is thrown away.
  if (length == 0) {
    Drain();
    log::LogError(log::category::JsonRpc,
                  "Received invalid Content-Length \"{}\". Discarded buffers.", value);
    return std::nullopt;
  }
  // Here the length is known, so the body is read past without being stored and the next header
  // block is found intact.
  if (length > kMaxContentLength) {
    Skip(length);
    log::LogError(log::category::JsonRpc,
                  "Received Content-Length {} over the limit of {} bytes. Skipped the body.",
                  length, kMaxContentLength);
    return std::nullopt;
  }
  return ReadBody(length);
}

std::string TMessageReader::ReadBody(size_t count) {
  std::string body;
  body.reserve(count);
  while (body.size() < count) {
    Fill();
    size_t take = std::min(count - body.size(), buffer_.size() - pos_);
    body.append(buffer_, pos_, take);
    pos_ += take;
  }
  return body;
}

void TMessageReader::Skip(size_t count) {
  while (count > 0) {
    Fill();
    size_t take = std::min(count, buffer_.size() - pos_);
    pos_ += take;
    count -= take;
  }
}

// FIONREAD tells how much is waiting, and no more than that is read, so discarding does not wait
// for the peer to send more.
void TMessageReader::Drain() {
  buffer_.clear();
  pos_ = 0;
  if (fd_ < 0)
    return;
  int pending = 0;
  if (ioctl(fd_, FIONREAD, &pending) < 0 || pending <= 0)
    return;
  char chunk[kReadChunk];
  while (pending > 0) {
    ssize_t n = read(fd_, chunk, std::min(sizeof chunk, static_cast<size_t>(pending)));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return;
    pending -= static_cast<int>(n);
  }
}

void TMessageReader::Close() {
  if (fd_ < 0)
    return;
  Drain();
  close(fd_);
  // The -1 makes a second Close do nothing and a later Fill raise EBADF instead of using a closed
  // descriptor.
  fd_ = -1;
}

} // namespace corvane::jsonrpc
