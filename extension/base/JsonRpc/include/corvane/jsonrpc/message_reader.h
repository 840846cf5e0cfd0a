// Reading Content-Length frames from the read end of a pipe.
//
//   TMessageReader reader(fd);
//   THeaderList headers;
//   reader.ReadHeaders(headers);          // {{"Content-Length", " 52"}}
//   std::string body = reader.ReadBody(52);
//
// Header bytes are read into a buffer as they come; a header block ends at CR LF CR LF
// and may hold at most `kMaxHeaderBytes`. Every wait for bytes is a `poll` that `Interrupt`
// ends, so a reader blocked on a silent peer can be stopped from another thread. A pipe
// that has ended (end of file), was interrupted or fails raises `EOSError` with the
// call's errno (EPIPE for the end of file, EBADF once interrupted or closed).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane::jsonrpc {

/// Largest header block read before "Bad message format - header size limit".
inline constexpr size_t kMaxHeaderBytes = 16384;
/// Largest body kept; longer ones are skipped (the same limit as the server's).
inline constexpr size_t kMaxContentLength = size_t{64} << 20;

/// Header lines as name and value, split at the first ":" (the value keeps its spaces).
using THeaderList = std::vector<std::pair<std::string, std::string>>;

/// Whether an OS error code means the pipe is closed rather than failing.
bool IsPipeClosedError(int error_code);

class TMessageReader {
public:
  /// Over `fd`, which the reader owns from now on and closes in `Close`.
  explicit TMessageReader(int fd);
  ~TMessageReader();
  TMessageReader(const TMessageReader &) = delete;
  TMessageReader &operator=(const TMessageReader &) = delete;

  /// Reads one header block into `headers` (replacing what it held). A block over
  /// `kMaxHeaderBytes` raises `Exception` "Bad message format - header size limit" after
  /// consuming its first `kMaxHeaderBytes` + 1 bytes.
  void ReadHeaders(THeaderList &headers);
  /// Reads the next frame and answers its body; none when the frame was dropped and
  /// logged at Error: a Content-Length that is missing, not a number above 0 (what has
  /// been received is drained) or over `kMaxContentLength` (the body is skipped).
  /// `headers` is scratch space kept between calls.
  std::optional<std::string> ReadMessage(THeaderList &headers);
  /// Exactly `count` bytes.
  std::string ReadBody(size_t count);
  /// Reads and drops `count` bytes without keeping them.
  void Skip(size_t count);
  /// Drops what has been received and not read: the buffered bytes and what the pipe
  /// holds now. Does not wait.
  void Drain();
  /// Makes a blocked or later read raise EBADF at once. Safe from any thread.
  void Interrupt();
  /// Drains, closes the handle and marks it closed; a second call does nothing. Not while
  /// another thread reads.
  void Close();

private:
  // At least one byte in the buffer after `pos_`.
  void Fill();

  int fd_;
  int wake_fd_; // eventfd written by `Interrupt`
  std::string buffer_;
  size_t pos_ = 0;
};

} // namespace corvane::jsonrpc
