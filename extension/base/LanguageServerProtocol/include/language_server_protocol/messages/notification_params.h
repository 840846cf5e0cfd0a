// The parameters of the notifications the extension sends: the cancellation of a request,
// the text documents it follows and the workspace it announces.
//
//   TCancelParams{"7"}                       -> {"id":"7"}
//   TDidChangeTextDocumentParams{{uri, 1767225600}, {{.Text = whole}}}
//     -> {"textDocument":{"uri":...,"version":1767225600},
//         "contentChanges":[{"range":null,"rangeLength":null,"text":...}]}
#pragma once

#include <optional>
#include <vector>

#include "corvane/jsonrpc/messages.h"
#include "language_server_protocol/document_records.h"
#include "language_server_protocol/project_records.h"

namespace language_server_protocol::messages {

/// A JSON-RPC request id as text.
using TRequestId = corvane::jsonrpc::TRequestId;

struct TCancelParams {
  TRequestId Id; ///< "id", the cancelled request's id as a JSON string
};

struct TDidOpenTextDocumentParams {
  TTextDocumentItem TextDocument; ///< "textDocument"
};

struct TDidCloseTextDocumentParams {
  TTextDocumentIdentifier TextDocument; ///< "textDocument"
};

struct TDidChangeTextDocumentParams {
  TVersionedTextDocumentIdentifier TextDocument;               ///< "textDocument"
  std::vector<TTextDocumentContentChangeEvent> ContentChanges; ///< "contentChanges"
};

struct TDidOpenProjectGroupParams {
  TProjectGroupInfo ProjectGroup;                  ///< "projectGroup"
  std::optional<TProjectIdentifier> ActiveProject; ///< "activeProject"
};

struct TDidCloseProjectGroupParams {
  TProjectGroupIdentifier ProjectGroup; ///< "projectGroup"
};

struct TDidActivateProjectParams {
  TProjectIdentifier Project; ///< "project"
};

struct TDidChangeProjectParams {
  TProjectIdentifier Project; ///< "project"
  TProjectInfo New;           ///< "new"
};

RecordFields DescribeJson(TCancelParams *);
RecordFields DescribeJson(TDidOpenTextDocumentParams *);
RecordFields DescribeJson(TDidCloseTextDocumentParams *);
RecordFields DescribeJson(TDidChangeTextDocumentParams *);
RecordFields DescribeJson(TDidOpenProjectGroupParams *);
RecordFields DescribeJson(TDidCloseProjectGroupParams *);
RecordFields DescribeJson(TDidActivateProjectParams *);
RecordFields DescribeJson(TDidChangeProjectParams *);

} // namespace language_server_protocol::messages
