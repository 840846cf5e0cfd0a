// Where connections to a peer process come from: a program's argument vector in, a new
// connection over the process's standard streams out.
//
//   std::unique_ptr<TJsonRpcConnection> c =
//       factory.CreateConnection({"/opt/q/bin/quillstone", "server", "-v"});
//
// The argument vector is used as it is: argv[0] is the program's path, no shell reads it
// and no character of it is interpreted.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "corvane/jsonrpc/connection.h"

namespace corvane::jsonrpc {

/// A program's path and its arguments, in the order the program receives them.
using TCommandLine = std::vector<std::string>;

class TJsonRpcConnectionFactory {
public:
  virtual ~TJsonRpcConnectionFactory() = default;
  /// A new connection, not yet started, to a process started with `command_line`; the
  /// caller owns it. A process that cannot be started raises and leaves nothing behind.
  virtual std::unique_ptr<TJsonRpcConnection>
  CreateConnection(const TCommandLine &command_line) = 0;
};

} // namespace corvane::jsonrpc
