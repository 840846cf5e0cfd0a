/*
 * Describes the parameters of the notifications that cancel requests, open, change and close
 * documents, and keep the server informed about project groups and projects. Notifications get no
 * answer, so these records are only half of an exchange.
 */
#include "language_server_protocol/messages/notification_params.h"

namespace language_server_protocol::messages {

using corvane::json::serialization::Field;

// Filled by the cancel callback of TLanguageClient, with the id of the request that is to be given
// up.
RecordFields DescribeJson(TCancelParams *) { return {Field("Id", &TCancelParams::Id)}; }

RecordFields DescribeJson(TDidOpenTextDocumentParams *) {
  return {Field("TextDocument", &TDidOpenTextDocumentParams::TextDocument)};
}

RecordFields DescribeJson(TDidCloseTextDocumentParams *) {
  return {Field("TextDocument", &TDidCloseTextDocumentParams::TextDocument)};
}

RecordFields DescribeJson(TDidChangeTextDocumentParams *) {
  // The changes form a list; in the protocol they apply in order, each to the text left by the one
  // before.
  return {Field("TextDocument", &TDidChangeTextDocumentParams::TextDocument),
          Field("ContentChanges", &TDidChangeTextDocumentParams::ContentChanges)};
}

RecordFields DescribeJson(TDidOpenProjectGroupParams *) {
  return {Field("ProjectGroup", &TDidOpenProjectGroupParams::ProjectGroup),
          Field("ActiveProject", &TDidOpenProjectGroupParams::ActiveProject)};
}

RecordFields DescribeJson(TDidCloseProjectGroupParams *) {
  return {Field("ProjectGroup", &TDidCloseProjectGroupParams::ProjectGroup)};
}

RecordFields DescribeJson(TDidActivateProjectParams *) {
  return {Field("Project", &TDidActivateProjectParams::Project)};
}

RecordFields DescribeJson(TDidChangeProjectParams *) {
  return {Field("Project", &TDidChangeProjectParams::Project),
          Field("New", &TDidChangeProjectParams::New)};
}

} // namespace language_server_protocol::messages
