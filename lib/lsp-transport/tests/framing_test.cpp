// Frames out of byte streams cut at every place, and the faults of a broken stream.
#include "lsp_transport/framing.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

using lsp_transport::FrameReader;

namespace {

// A reader over `data` that hands out at most `step` bytes per call.
FrameReader over(std::string data, size_t step) {
  // The position lives behind a shared pointer, so it survives from call to call even if the
  // callable is copied.
  auto state = std::make_shared<std::pair<std::string, size_t>>(std::move(data), 0);
  return FrameReader([state, step](char *out, size_t size) -> long {
    auto &[text, pos] = *state;
    // At the end of the data this is 0, which the reader takes for the end of input.
    size_t n = std::min({size, step, text.size() - pos});
    std::copy_n(text.data() + pos, n, out);
    pos += n;
    return static_cast<long>(n);
  });
}

// Builds the frame without `append_frame`, so the reader is tested apart from the writer.
std::string frame(std::string_view body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

TEST(Framing, FramesComeWholeWhateverTheReadSizes) {
  // Four frames: a plain one, one with a lower-case name and a second header, one in capitals with
  // blanks around the value, and one with an empty body.
  std::string stream =
      frame("{\"a\":1}") +
      "content-length: 2\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n[]" +
      "CONTENT-LENGTH:   3  \r\n\r\n\"x\"" + frame("");
  // A step of 1 splits every line break and body; the largest step delivers all frames in one
  // read, so the reader must keep what follows each body.
  for (size_t step : {size_t{1}, size_t{2}, size_t{7}, size_t{1} << 20}) {
    auto reader = over(stream, step);
    std::vector<std::string> bodies;
    while (true) {
      auto next = reader.next();
      ASSERT_TRUE(next.has_value()) << next.error();
      // The empty body is a present optional holding "", so it does not end this loop.
      if (!*next)
        break;
      bodies.push_back(**next);
    }
    EXPECT_EQ(bodies, (std::vector<std::string>{"{\"a\":1}", "[]", "\"x\"", ""}))
        << "step " << step;
  }
}

TEST(Framing, AFrameIsAppendedBehindWhatTheBufferHolds) {
  // The buffer's earlier content must survive. In the last case é takes two bytes, which makes the
  // length 10 although the text has 9 characters.
  const std::pair<std::string, std::string> cases[] = {
      {"{}", "kept|Content-Length: 2\r\n\r\n{}"},
      {"", "kept|Content-Length: 0\r\n\r\n"},
      {"{\"t\":\"\xC3\xA9\"}",
       "kept|Content-Length: 10\r\n\r\n{\"t\":\"\xC3\xA9\"}"}, // bytes, not characters
  };
  for (const auto &[body, frame] : cases) {
    std::string out = "kept|";
    lsp_transport::append_frame(out, body);
    EXPECT_EQ(out, frame);
  }
}

TEST(Framing, TenMegabyteBodyThroughAPipe) {
  std::string body(10 << 20, 'x');
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The body is far larger than a pipe's usual capacity, so the write can finish only while this
  // thread reads.
  std::thread writer([&] {
    EXPECT_TRUE(lsp_transport::write_frame(fds[1], body));
    close(fds[1]);
  });
  auto reader = FrameReader::from_fd(fds[0]);
  auto next = reader.next();
  // The join precedes the assertions, because a failing one returns at once and must not leave the
  // thread running.
  writer.join();
  close(fds[0]);
  ASSERT_TRUE(next.has_value()) << next.error();
  ASSERT_TRUE(next->has_value());
  EXPECT_EQ((*next)->size(), body.size());
  EXPECT_EQ(**next, body);
}

// The two oversized lengths fail at different checks: 11 digits are converted and then exceed the
// limit, while 24 digits are refused before any conversion. The last stream has no line break, so
// its unfinished line alone passes the header limit.
TEST(Framing, BrokenStreamsAreOneLineErrors) {
  struct Case {
    std::string stream;
    std::string error;
  } cases[] = {
      {"Content-Length: 10\r\n\r\n{\"a\"", "end of input inside a message (4 of 10 bytes read)"},
      {"Content-Length: 10\r\n", "end of input inside a message header"},
      {"Content-Length 5\r\n\r\nhello", "malformed header line \"Content-Length 5\""},
      {"Content-Type: text\r\n\r\n{}", "message header has no Content-Length"},
      {"Content-Length: -1\r\n\r\n", "invalid Content-Length \"-1\""},
      {"Content-Length: 5x\r\n\r\n", "invalid Content-Length \"5x\""},
      {"Content-Length: 99999999999\r\n\r\n",
       "Content-Length 99999999999 is over the limit of 67108864 bytes"},
      {"Content-Length: 999999999999999999999999\r\n\r\n",
       "invalid Content-Length \"999999999999999999999999\""},
      {"X: " + std::string(9000, 'a'), "message header is longer than 8192 bytes"},
  };
  for (const auto &c : cases) {
    // Three bytes per read, so the faults also have to be found across read boundaries.
    auto reader = over(c.stream, 3);
    auto next = reader.next();
    ASSERT_FALSE(next.has_value()) << c.stream.substr(0, 40);
    EXPECT_EQ(next.error(), c.error);
  }
}

TEST(Framing, EndOfInputBetweenFramesIsTheEnd) {
  auto reader = over(frame("{}"), 5);
  EXPECT_EQ(**reader.next(), "{}");
  auto end = reader.next();
  // The end is a success without a body, unlike the cut streams above, which are errors.
  ASSERT_TRUE(end.has_value());
  EXPECT_FALSE(end->has_value());
}

} // namespace
