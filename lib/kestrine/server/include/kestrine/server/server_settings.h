// What the program's entry tells the server about itself: the capabilities it
// advertises, its names and version, and the trace setting it starts with.
//
//   ServerSettings s;
//   s.capabilities = {{"textDocumentSync", 1}};   // full-document synchronisation only
//   s.version = "6.2.0.1027";
#pragma once

#include <string>

#include "kestrine/server/log_forwarding.h"
#include "kestrine/server/lsp_records.h"

namespace kestrine::server {

struct ServerSettings {
  /// Records to pass to the client as "$/logTrace"; taken out when the loop starts the
  /// forwarding. The program's entry passes none.
  std::optional<channel::Receiver<LogTraceParams>> log_records;
  /// The LSP ServerCapabilities as JSON. A standard method whose provider member is
  /// present here (whatever its value) is registered; the initialize answer is a copy
  /// with "positionEncoding" filled in.
  json capabilities = json::object();
  std::string product_id = "quillstone";   ///< lower case; read by the update check
  std::string display_name = "Quillstone"; ///< the server name of the initialize answer
  std::string version;                     ///< four decimal numbers joined by "."
  bool tessaly_edition = false;            ///< chooses the update channel
  TraceValue initial_trace = TraceValue::Off;
};

} // namespace kestrine::server
