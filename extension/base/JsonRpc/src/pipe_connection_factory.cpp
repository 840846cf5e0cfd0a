/*
 * Starts a server program and connects to it through its standard input and output. The child is
 * spawned on the main thread if one is installed, then handed to the job, which can kill it later,
 * and finally attached to the new connection. If the connection cannot be made, the process is
 * killed before the exception goes on.
 */
#include "corvane/jsonrpc/pipe_connection_factory.h"

#include <unistd.h>

#include <optional>

#include "corvane/log/log.h"
#include "corvane/threading/main_thread.h"

namespace corvane::jsonrpc {

using kestrine::platform::ChildProcess;
using kestrine::platform::ChildStream;
using log::category::JsonRpc;

ChildProcess StartServerProcess(const TCommandLine &command_line) {
  if (command_line.empty() || command_line[0].empty())
    throw EArgumentException("The command line names no program.");
  log::LogDebug(JsonRpc, "Starting the server process {}", command_line[0]);
  auto child = ChildProcess::spawn({
      .program = command_line[0],
      .args = {command_line.begin() + 1, command_line.end()},
      .stdin_mode = ChildStream::Pipe,
      .stdout_mode = ChildStream::Pipe,
      .stderr_mode = ChildStream::Null,
      .own_process_group = true,
      .die_with_parent = true,
  });
  if (!child)
    throw EOSError(child.error().display_line());
  return std::move(*child);
}

std::unique_ptr<TJsonRpcConnection>
TPipeJsonRpcConnectionFactory::CreateConnection(const TCommandLine &command_line) {
  std::optional<ChildProcess> child;
  auto start = [&] { child.emplace(StartServerProcess(command_line)); };
  // The parent-death signal follows the thread that starts the child: the main thread
  // lives as long as the process.
  threading::MainThreadService *main = nullptr;
  try {
    main = &threading::MainThread();
  } catch (const EAssertionFailed &) {
    // no main thread installed: this thread starts it
  }
  // Invoking is for other threads; on the main thread itself the child is started directly.
  if (main && !main->is_current())
    main->invoke(start);
  else
    start();
  // Both descriptors have to be taken before the child is moved into the job. The child's output
  // is what we read, and its input is what we write.
  int read_fd = child->take_stdout_fd(), write_fd = child->take_stdin_fd();
  std::shared_ptr<TServerProcess> process = job_.Add(std::move(*child));
  std::unique_ptr<TJsonRpcConnection> connection;
  try {
    connection = std::make_unique<TJsonRpcConnection>(read_fd, write_fd);
  } catch (...) {
    ::close(read_fd);
    ::close(write_fd);
    // The job still holds the process, so letting go of our pointer would not end it.
    process->Kill();
    throw;
  }
  connection->SetProcess(std::move(process));
  return connection;
}

} // namespace corvane::jsonrpc
