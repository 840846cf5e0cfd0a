/*
 * Moves messages between two descriptors and the caller through two queues, each served by its own
 * thread. read_loop parses frames into the incoming queue, which receive and receive_until empty;
 * send fills the outgoing queue, which write_loop turns into frames. The reader also puts its own
 * error answers into the outgoing queue, so only the writer touches the output. Both threads work
 * on one ConnectionState, which the reader co-owns because it may outlive the Connection.
 */
#include "lsp_transport/connection.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unistd.h>

#include <fmt/format.h>

#include "support/log.h"
#include "lsp_transport/framing.h"

namespace lsp_transport {
namespace detail {

/// A closable queue of messages with one consumer.
class MessageQueue {
public:
  // After close the message is dropped and the caller gets false.
  bool push(Message m) {
    {
      std::lock_guard lock(mu_);
      if (closed_)
        return false;
      queue_.push_back(std::move(m));
    }
    ready_.notify_one();
    return true;
  }
  // Messages already queued stay and can still be popped; only new ones are refused.
  void close() {
    {
      std::lock_guard lock(mu_);
      closed_ = true;
    }
    ready_.notify_all();
  }
  /// A message, or none once closed and drained or when the deadline passes (`timed_out`).
  std::optional<Message> pop(std::optional<std::chrono::steady_clock::time_point> deadline,
                             bool &timed_out) {
    std::unique_lock lock(mu_);
    // Testing the state rather than the wakeup covers spurious wakeups and messages pushed before
    // the wait began.
    auto ready = [&] { return !queue_.empty() || closed_; };
    timed_out = false;
    if (deadline) {
      // The condition is tested even when the deadline has passed, so a message already queued is
      // still returned.
      if (!ready_.wait_until(lock, *deadline, ready)) {
        timed_out = true;
        return std::nullopt;
      }
    } else {
      ready_.wait(lock, ready);
    }
    // The wait is over and nothing is queued, so the queue must be closed.
    if (queue_.empty())
      return std::nullopt;
    Message m = std::move(queue_.front());
    queue_.pop_front();
    return m;
  }

private:
  std::mutex mu_;
  std::condition_variable ready_;
  std::deque<Message> queue_;
  bool closed_ = false;
};

struct ConnectionState {
  MessageQueue incoming, outgoing;
  std::thread reader, writer;
  int in_fd = 0, out_fd = 1;
  bool owns_out_fd = false;
  mutable std::mutex error_mu;
  std::optional<std::string> input_error;
  // Tells close that the read loop is over and joining the reader will not block on input.
  std::atomic<bool> reader_done{false};
  mutable std::mutex cancel_mu;
  std::deque<RequestId> cancelled; // most recent last
  bool closed = false;
};

namespace {

void trace(const char *direction, const Message &m) {
  // The level is tested first so that the JSON is built only when it will be logged.
  if (kestrine::log_enabled(kestrine::Level::Trace, kLogTarget))
    kestrine::log::trace(kLogTarget, "{} {}", direction,
                         to_json(m).dump(-1, ' ', false, json::error_handler_t::replace));
}

void read_loop(std::shared_ptr<ConnectionState> s) {
  auto frames = FrameReader::from_fd(s->in_fd);
  while (true) {
    auto body = frames.next();
    if (!body) {
      kestrine::log::error(kLogTarget, "{}", body.error());
      std::lock_guard lock(s->error_mu);
      // Stored before the incoming queue closes, so a caller that sees the end of input can
      // already ask for the reason.
      s->input_error = body.error();
      break;
    }
    if (!*body)
      break;
    // Runs before the parse, whose recursion it bounds. The answer carries no id because none has
    // been read.
    if (!nesting_within(**body, kMaxJsonDepth)) {
      kestrine::log::warn(kLogTarget, "message nests deeper than {} levels ({} bytes)",
                          kMaxJsonDepth, (*body)->size());
      s->outgoing.push(Response::failure(
          std::nullopt, error_code::kParseError,
          fmt::format("Parse error: the message nests deeper than {} levels", kMaxJsonDepth)));
      continue;
    }
    // With exceptions turned off, bad JSON gives a discarded value instead of throwing out of the
    // thread.
    json value = json::parse(**body, nullptr, false);
    if (value.is_discarded()) {
      kestrine::log::warn(kLogTarget, "message is not JSON ({} bytes)", (*body)->size());
      s->outgoing.push(Response::failure(std::nullopt, error_code::kParseError,
                                         "Parse error: the message is not JSON"));
      continue;
    }
    auto message = parse_message(std::move(value));
    if (!message) {
      kestrine::log::warn(kLogTarget, "invalid message: {}", message.error());
      s->outgoing.push(Response::failure(std::nullopt, error_code::kInvalidRequest,
                                         "Invalid request: " + message.error()));
      continue;
    }
    trace("<", *message);
    auto *n = std::get_if<Notification>(&*message);
    // Worked out before the message is moved into the queue, as n points into it.
    bool exit = n && n->method == "exit";
    if (n && n->method == "$/cancelRequest" && n->params.is_object()) {
      auto id = n->params.find("id");
      // The id is recorded before the notification is queued, so whoever receives it already finds
      // cancel_requested true.
      std::lock_guard lock(s->cancel_mu);
      if (id != n->params.end() && id->is_number_integer())
        s->cancelled.emplace_back(id->get<int64_t>());
      else if (id != n->params.end() && id->is_string())
        s->cancelled.emplace_back(id->get<std::string>());
      // Each pass adds at most one id, so dropping the oldest one is enough to keep the limit.
      if (s->cancelled.size() > kRememberedCancels)
        s->cancelled.pop_front();
    }
    s->incoming.push(std::move(*message));
    if (exit)
      break;
  }
  // Lets receive hand out what is still queued and then report the end.
  s->incoming.close();
  s->reader_done = true;
}

void write_loop(ConnectionState *s) {
  bool timed_out;
  // Ends only when the queue is closed and drained, which is how close gets the last messages
  // written.
  while (auto m = s->outgoing.pop(std::nullopt, timed_out)) {
    trace(">", *m);
    // Invalid UTF-8 is replaced, since dump would otherwise throw. The message is moved from here,
    // so it is traced first.
    std::string body = to_json(std::move(*m)).dump(-1, ' ', false, json::error_handler_t::replace);
    if (!write_frame(s->out_fd, body)) {
      kestrine::log::error(kLogTarget, "failed to write to the output; the writer stops");
      // Makes later calls of send return false; messages still queued are not written.
      s->outgoing.close();
      break;
    }
  }
}

std::shared_ptr<ConnectionState> start(int in_fd, int out_fd, bool owns_out_fd) {
  auto s = std::make_shared<ConnectionState>();
  // The descriptors are set before the threads start, as both read them without a lock.
  s->in_fd = in_fd;
  s->out_fd = out_fd;
  s->owns_out_fd = owns_out_fd;
  s->reader = std::thread(read_loop, s); // the thread keeps the state alive
  // A plain pointer is enough: close joins the writer before the connection lets go of the state.
  s->writer = std::thread(write_loop, s.get());
  return s;
}

} // namespace
} // namespace detail

// Counts open brackets without matching their kinds. With limit 2, [[1]] passes and [[[1]]] fails
// at its third bracket; brackets inside strings do not count.
bool nesting_within(std::string_view body, size_t limit) {
  size_t depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (in_string) {
      // Skips the escaped character, so that \" does not end the string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit)
        return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

Connection Connection::stdio() {
  int out = ::dup(1);
  if (out >= 0) {
    ::dup2(2, 1);
    return Connection(detail::start(0, out, true));
  }
  // Without a duplicate, frames go to descriptor 1 itself, which is then neither redirected nor
  // closed by close.
  return Connection(detail::start(0, 1, false));
}

Connection Connection::open(int in_fd, int out_fd) {
  return Connection(detail::start(in_fd, out_fd, false));
}

// The source is left with a null state, which is why the other methods test state_ first.
Connection::Connection(Connection &&) noexcept = default;
Connection &Connection::operator=(Connection &&other) noexcept {
  if (this != &other) {
    // Writes out and joins the current connection first; destroying a state whose thread is still
    // joinable would end the process.
    close();
    state_ = std::move(other.state_);
  }
  return *this;
}
Connection::~Connection() { close(); }

bool Connection::cancel_requested(const RequestId &id) const {
  if (!state_)
    return false;
  std::lock_guard lock(state_->cancel_mu);
  // Ids match by kind as well as value: the number 7 is not the text "7".
  for (const auto &c : state_->cancelled)
    if (c == id)
      return true;
  return false;
}

bool Connection::send(Message message) {
  return state_ && state_->outgoing.push(std::move(message));
}

std::optional<Message> Connection::receive() {
  if (!state_)
    return std::nullopt;
  bool timed_out;
  return state_->incoming.pop(std::nullopt, timed_out);
}

ReceiveStatus Connection::receive_until(std::chrono::steady_clock::time_point deadline,
                                        std::optional<Message> &out) {
  if (!state_)
    return ReceiveStatus::Closed;
  bool timed_out;
  // Overwrites out even when nothing arrived, so an earlier message in it is lost.
  out = state_->incoming.pop(deadline, timed_out);
  if (out)
    return ReceiveStatus::Message;
  return timed_out ? ReceiveStatus::TimedOut : ReceiveStatus::Closed;
}

std::optional<std::string> Connection::input_error() const {
  if (!state_)
    return std::nullopt;
  std::lock_guard lock(state_->error_mu);
  return state_->input_error;
}

void Connection::close() {
  if (!state_ || state_->closed)
    return;
  state_->closed = true;
  // Closing the queue lets the writer drain it and stop. The descriptor is closed only after the
  // join, because the writer uses it until then.
  state_->outgoing.close();
  if (state_->writer.joinable())
    state_->writer.join();
  if (state_->owns_out_fd)
    ::close(state_->out_fd);
  if (state_->reader.joinable()) {
    if (state_->reader_done) {
      state_->reader.join();
    } else {
      // Blocked on a read that may never return; it holds the state itself.
      state_->reader.detach();
    }
  }
}

} // namespace lsp_transport
