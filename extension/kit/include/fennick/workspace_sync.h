// Keeps the language server's picture of the IDE current: the open project group, the
// active project and the open source documents with their unsaved text.
//
//   TWorkspaceSync sync(client, quillstone::workspace::WorkspaceDescriber());
//   DisposableRef ide = sync.Start();   // announces the group and the open units
//   // the user types in Unit1.pas ... 2000 ms later: textDocument/didChange, whole text
//   // a request before then: the didChange is sent first
//   ide->Dispose();                       // the IDE notifier goes
//
// Every message is a notification, sent by one ordered sender: they reach the server in
// the order they were made, from whatever thread. IDE buffers are read on the main thread
// only; a flush asked for on another thread is handed to the main thread and waited for.
// Create, use and destroy on the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/jsonrpc/connection.h"
#include "corvane/threading/task.h"
#include "fennick/host/disposable.h"
#include "fennick/host/editor.h"
#include "fennick/host/projects.h"
#include "language_server_protocol/client/language_client.h"
#include "language_server_protocol/project_records.h"

namespace fennick::workspace_sync {

using language_server_protocol::TProjectGroupInfo;
using language_server_protocol::TTextDocumentItem;
using language_server_protocol::client::TLanguageClient;

/// How the IDE's objects become protocol records; the product supplies them.
struct TWorkspaceDescriber {
  std::function<TProjectGroupInfo(host::ProjectGroup *)> ProjectGroupInfo;
  std::function<TTextDocumentItem(host::SourceEditor *)> TextDocumentItem;
};

/// ".pas", ".dpr", ".dpk", ".inc" in any letter case.
bool IsDocumentFile(std::string_view file_name);
/// ".groupproj" in any letter case.
bool IsProjectGroupFile(std::string_view file_name);
/// ".dproj" or ".cproj" in any letter case.
bool IsProjectFile(std::string_view file_name);

/// File names compared without regard to ASCII letter case.
struct FileNameLess {
  bool operator()(const std::string &a, const std::string &b) const;
};
using TFileNameSet = std::set<std::string, FileNameLess>;

/// Sends notifications one at a time, each written before the next is handed over, so
/// they keep the order in which they were made. Before each it runs `before` unless the
/// calling thread is inside a send already. Any thread; on the main thread the waits serve
/// its queue.
class TOrderedSender {
public:
  TOrderedSender(corvane::jsonrpc::TJsonRpcConnection &connection, std::function<void()> before)
      : connection_(connection), before_(std::move(before)) {}
  void Send(corvane::jsonrpc::TRequestOrNotificationClass type, corvane::jsonrpc::Value params);
  /// Whether the calling thread is inside `Send`.
  static bool SendingHere();

private:
  corvane::jsonrpc::TJsonRpcConnection &connection_;
  std::function<void()> before_;
  std::recursive_mutex mu_;
};

class TIDESourceEditorNotifier;

class TWorkspaceSync {
public:
  /// Installs itself as the connection's `OnBeforeSend` hook: a send with modifications
  /// pending flushes them first.
  TWorkspaceSync(TLanguageClient &client, TWorkspaceDescriber describer);
  /// Clears the hook, waits for the start-up sends, stops the timer and detaches every
  /// buffer notifier.
  ~TWorkspaceSync();
  TWorkspaceSync(const TWorkspaceSync &) = delete;
  TWorkspaceSync &operator=(const TWorkspaceSync &) = delete;

  /// Announces the group and the open ".pas"/".inc" units (sent from a task), watches
  /// every buffer, and registers the IDE notifier, which the answer removes again.
  host::DisposableRef Start();

  // What the IDE notifier and the buffer notifiers report; main thread.
  void FileNotification(host::FileNotification code, const std::string &file_name);
  void Modified(const std::string &file_name);
  /// Sends a `didChange` with the whole text for each pending document still open.
  void Flush();

  /// 0 no group, 1 a group file opening, 2 a single project opening, 3 group announced.
  uint8_t State() const { return state_; }
  size_t NotifierCount() const { return notifiers_.size(); }

private:
  friend class TIDESourceEditorNotifier;
  void AnnounceProjectGroup(bool reopen_documents);
  void SendDidOpen(host::SourceEditor *editor);
  void Attach(host::SourceEditor *editor);
  void DetachAll();
  void RemoveNotifier(const TIDESourceEditorNotifier *notifier);
  void BeforeSend();
  bool IsGroupProject(const std::string &file_name);
  void StopTimer();

  TLanguageClient &client_;
  TWorkspaceDescriber describer_;
  std::shared_ptr<TOrderedSender> sender_;
  host::DisposableRef timer_;
  TFileNameSet pending_files_;
  std::atomic<bool> pending_{false};
  TFileNameSet project_files_;
  std::vector<std::shared_ptr<TIDESourceEditorNotifier>> notifiers_;
  std::string active_project_file_;
  uint8_t state_ = 0;
  corvane::threading::ITaskRef startup_;
};

} // namespace fennick::workspace_sync
