/*
 * Cuts a byte stream into bodies framed by Content-Length headers, and writes such frames. `next`
 * scans `buffer_` from `pos_` for header lines, then takes the body, calling `fill` when the
 * buffered bytes run out; bytes behind the body stay buffered for the following call. A body, an
 * end of input between frames (an empty optional) and a fault (an error text) are kept apart. An
 * error does not rewind `pos_`, so header lines already consumed are gone.
 */
#include "lsp_transport/framing.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include <fmt/format.h>

#include "support/ascii.h"
#include "support/write_all.h"

namespace lsp_transport {
namespace {

constexpr size_t kReadChunk = 64 * 1024;

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}

// Escapes quotes, backslashes and bytes outside printable ASCII, so the text stays on one line of
// an error message: a tab becomes `\x09`. Only the first 80 bytes are shown.
std::string quoted(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s.substr(0, 80)) {
    if (c == '"' || c == '\\')
      out += '\\';
    if (c < 0x20 || c >= 0x7F)
      out += fmt::format("\\x{:02x}", c);
    else
      out += static_cast<char>(c);
  }
  if (s.size() > 80)
    out += "...";
  return out + "\"";
}

} // namespace

FrameReader FrameReader::from_fd(int fd) {
  return FrameReader([fd](char *data, size_t size) -> long {
    while (true) {
      // A signal can interrupt a read before any byte arrives; only that is retried. Zero (end of
      // input) and other failures go on to `fill`.
      ssize_t n = ::read(fd, data, size);
      if (n >= 0 || errno != EINTR)
        return static_cast<long>(n);
    }
  });
}

std::expected<bool, std::string> FrameReader::fill() {
  // The buffer is emptied only when everything in it was consumed; an unfinished header line has
  // to stay, because the next read continues it.
  if (pos_ > 0 && pos_ == buffer_.size()) {
    buffer_.clear();
    pos_ = 0;
  }
  size_t old = buffer_.size();
  buffer_.resize(old + kReadChunk);
  long n = read_(buffer_.data() + old, kReadChunk);
  if (n < 0) {
    buffer_.resize(old);
    return std::unexpected(fmt::format("failed to read the input: {}", std::strerror(errno)));
  }
  // A read may bring less than a full chunk; without this cut `next` would take the zero filling
  // for input.
  buffer_.resize(old + static_cast<size_t>(n));
  return n > 0;
}

std::expected<std::optional<std::string>, std::string> FrameReader::next() {
  std::optional<size_t> length;
  size_t header_bytes = 0;
  bool any_byte = false;
  // Header lines up to the empty line.
  while (true) {
    size_t eol = buffer_.find('\n', pos_);
    if (eol == std::string::npos) {
      // Adds the unfinished line to the finished ones, so a line that never ends is refused
      // instead of growing the buffer.
      if (buffer_.size() - pos_ + header_bytes > kMaxHeaderBytes)
        return std::unexpected(
            fmt::format("message header is longer than {} bytes", kMaxHeaderBytes));
      any_byte = any_byte || buffer_.size() > pos_;
      auto more = fill();
      if (!more)
        return std::unexpected(more.error());
      if (!*more) {
        // The end is regular only when this call has seen no byte at all; half a line or a
        // finished header line before it is a fault.
        if (!any_byte && buffer_.size() == pos_)
          return std::nullopt;
        return std::unexpected(std::string("end of input inside a message header"));
      }
      continue;
    }
    any_byte = true;
    std::string_view line(buffer_.data() + pos_, eol - pos_);
    header_bytes += line.size() + 1;
    if (header_bytes > kMaxHeaderBytes)
      return std::unexpected(
          fmt::format("message header is longer than {} bytes", kMaxHeaderBytes));
    pos_ = eol + 1;
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    if (line.empty()) {
      if (!length)
        return std::unexpected(std::string("message header has no Content-Length"));
      break;
    }
    size_t colon = line.find(':');
    if (colon == std::string_view::npos)
      return std::unexpected("malformed header line " + quoted(line));
    std::string_view name = trim(line.substr(0, colon));
    std::string_view value = trim(line.substr(colon + 1));
    if (!kestrine::ascii_iequals(name, "Content-Length"))
      continue;
    if (value.empty() || value.size() > 20 ||
        value.find_first_not_of("0123456789") != std::string_view::npos)
      return std::unexpected("invalid Content-Length " + quoted(value));
    unsigned long long n = std::stoull(std::string(value));
    if (n > kMaxContentLength)
      return std::unexpected(
          fmt::format("Content-Length {} is over the limit of {} bytes", n, kMaxContentLength));
    // A repeated Content-Length replaces the earlier one.
    length = static_cast<size_t>(n);
  }
  // The body: what is buffered, then straight reads.
  std::string body;
  body.reserve(*length);
  size_t have = std::min(*length, buffer_.size() - pos_);
  body.append(buffer_, pos_, have);
  pos_ += have;
  while (body.size() < *length) {
    auto more = fill();
    if (!more)
      return std::unexpected(more.error());
    if (!*more)
      return std::unexpected(
          fmt::format("end of input inside a message ({} of {} bytes read)", body.size(), *length));
    // Takes no more than the body lacks: with 4 of 10 bytes read and 50 buffered, 6 are taken and
    // 44 remain for the next frame.
    size_t take = std::min(*length - body.size(), buffer_.size() - pos_);
    body.append(buffer_, pos_, take);
    pos_ += take;
  }
  return body;
}

void append_frame(std::string &out, std::string_view body) {
  fmt::format_to(std::back_inserter(out), "Content-Length: {}\r\n\r\n", body.size());
  out.append(body);
}

bool write_frame(int fd, std::string_view body) {
  std::string frame;
  append_frame(frame, body);
  return kestrine::write_all(fd, frame) == 0;
}

} // namespace lsp_transport
