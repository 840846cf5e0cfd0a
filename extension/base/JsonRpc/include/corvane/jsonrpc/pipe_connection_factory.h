// Language servers started as child processes on two pipes, held in a kill-on-close job.
//
//   TPipeJsonRpcConnectionFactory factory;
//   auto connection = factory.CreateConnection({quillstone, "server", "-v"});
//   connection->Process()->Pid();
//   // ~TPipeJsonRpcConnectionFactory: every server it started that still runs is killed
//
// A server reads its standard input from one pipe and writes its standard output into the
// other; its standard error goes to the null device, so only its log file keeps what it
// reports. It inherits no descriptor of this process but those three, leads a process
// group of its own (ended as a whole), reads the end of its input once the connection
// closes, and dies with this process: the system kills it when the thread that started it
// ends, so it is started on the main thread, and it does not start at all when this
// process is already gone.
#pragma once

#include <memory>

#include "corvane/jsonrpc/connection_factory.h"
#include "corvane/jsonrpc/kill_on_close_job.h"

namespace corvane::jsonrpc {

/// Starts the program of `command_line` as a server, with its standard input and output
/// on pipes whose other ends the returned child holds. A command line without a program
/// raises `EArgumentException` "The command line names no program."; a program that
/// cannot be started raises `EOSError` "Failed to start <program>: <the system's reason>"
/// and leaves no process behind. Runs on the calling thread.
kestrine::platform::ChildProcess StartServerProcess(const TCommandLine &command_line);

class TPipeJsonRpcConnectionFactory final : public TJsonRpcConnectionFactory {
public:
  TPipeJsonRpcConnectionFactory() = default;
  /// Ends every server this factory started that still runs.
  ~TPipeJsonRpcConnectionFactory() override = default;

  /// Starts the server (on the main thread when one is installed and this is another;
  /// `StartServerProcess` says how it fails) and returns a connection over its pipes, not
  /// yet started, whose `Process` is the server in this factory's job.
  std::unique_ptr<TJsonRpcConnection> CreateConnection(const TCommandLine &command_line) override;

private:
  TKillOnCloseJob job_;
};

} // namespace corvane::jsonrpc
