// The Content-Length framing of LSP messages on a byte stream.
//
//   Content-Length: 52\r\n
//   \r\n
//   {"jsonrpc":"2.0","id":1,"method":"initialize",...}
//
// Header names compare without regard to case; other headers (Content-Type) are passed
// over. A frame whose length is over `kMaxContentLength`, or whose header is malformed,
// is an error before anything is allocated for the body.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lsp_transport {

/// Largest message body accepted.
inline constexpr size_t kMaxContentLength = size_t{64} << 20;
/// Largest header section accepted.
inline constexpr size_t kMaxHeaderBytes = 8192;

/// Reads whole frames from a source of bytes. Not thread-safe; one reader per stream.
class FrameReader {
public:
  /// `read` fills up to `size` bytes and returns how many, 0 at the end of input, or -1
  /// on a read error (errno set).
  using ReadFn = std::function<long(char *data, size_t size)>;
  explicit FrameReader(ReadFn read) : read_(std::move(read)) {}
  /// Reads from a file descriptor, retrying on EINTR.
  static FrameReader from_fd(int fd);

  /// The next body; none at the end of input between frames. The error is one line
  /// ("end of input inside a message", "Content-Length 99999999999 is over the limit of
  /// 67108864 bytes", "malformed header line \"Content-Length 5\"").
  std::expected<std::optional<std::string>, std::string> next();

private:
  /// At least one more byte in the buffer; false at the end of input.
  std::expected<bool, std::string> fill();

  ReadFn read_;
  std::string buffer_;
  size_t pos_ = 0;
};

/// Appends the frame of `body` to `out`: "Content-Length: <bytes>", CR LF twice, the body.
void append_frame(std::string &out, std::string_view body);

/// Writes one frame, retrying short writes and EINTR. False when the stream is closed or
/// fails.
bool write_frame(int fd, std::string_view body);

} // namespace lsp_transport
