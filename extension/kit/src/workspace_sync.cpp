/*
 * Keeps a language server's picture of the project group and the open documents in step with the
 * IDE. `Start` announces what is open and registers notifiers; from then on `FileNotification`
 * follows groups, projects and documents through a small state machine, while `Modified` collects
 * changed files that `Flush` later sends as whole texts. The messages go through `TOrderedSender`,
 * which lets one out at a time. `BeforeSend` is hooked into both the sender and the connection, so
 * that waiting changes go out ahead of the next message.
 */
#include "fennick/workspace_sync.h"

#include <algorithm>
#include <array>

#include "corvane/exceptions.h"
#include "corvane/file_utils.h"
#include "corvane/log/log.h"
#include "corvane/threading/main_thread.h"
#include "fennick/disposing.h"
#include "fennick/host/host.h"
#include "fennick/notifiers.h"
#include "language_server_protocol/messages/message_types.h"
#include "language_server_protocol/messages/notification_params.h"
#include "language_server_protocol/uri.h"
#include "support/ascii.h"

namespace fennick::workspace_sync {

using corvane::jsonrpc::MessageType;
using corvane::jsonrpc::Value;
using corvane::threading::INFINITE;
using corvane::threading::IsMainThread;
using corvane::threading::MainThread;
using namespace language_server_protocol;
using namespace language_server_protocol::messages;

namespace {

bool HasExtension(std::string_view file_name, std::string_view extension) {
  return file_name.size() >= extension.size() &&
         kestrine::ascii_iequals(file_name.substr(file_name.size() - extension.size()), extension);
}

host::Host &Ide() {
  host::Host *ide = host::IdeServices();
  if (!ide)
    throw corvane::EAssertionFailed("IdeServices");
  return *ide;
}

// The Open Tools API's names of the file notification codes.
std::string CodeName(host::FileNotification code) {
  static constexpr std::array<std::string_view, 15> kNames = {"ofnFileOpening",
                                                              "ofnFileOpened",
                                                              "ofnFileClosing",
                                                              "ofnDefaultDesktopLoad",
                                                              "ofnDefaultDesktopSave",
                                                              "ofnProjectDesktopLoad",
                                                              "ofnProjectDesktopSave",
                                                              "ofnPackageInstalled",
                                                              "ofnPackageUninstalled",
                                                              "ofnActiveProjectChanged",
                                                              "ofnProjectOpenedFromTemplate",
                                                              "ofnBeginProjectGroupOpen",
                                                              "ofnEndProjectGroupOpen",
                                                              "ofnBeginProjectGroupClose",
                                                              "ofnEndProjectGroupClose"};
  int n = static_cast<int>(code);
  // The code is the index into the table, so the names must stay in the order of the enumeration;
  // a code outside it is logged as its number.
  if (n >= 0 && n < static_cast<int>(kNames.size()))
    return std::string(kNames[n]);
  return std::to_string(n);
}

// Counts the `Send` calls in progress on this thread. `BeforeSend` reads it, so that the
// connection's own hook, when called within a `Send`, does not start a flush that would wait for
// the lock this thread holds.
thread_local int sending_depth = 0;

// Forwards the IDE's file notifications to the owner.
class TIdeNotifier final : public host::IdeNotifier {
public:
  explicit TIdeNotifier(TWorkspaceSync &owner) : owner_(owner) {}
  void file_notification(host::FileNotification code, const std::string &file_name) override {
    try {
      owner_.FileNotification(code, file_name);
    } catch (...) {
      host::ReportException(std::current_exception());
    }
  }

private:
  TWorkspaceSync &owner_;
};

} // namespace

bool IsDocumentFile(std::string_view file_name) {
  return HasExtension(file_name, ".pas") || HasExtension(file_name, ".dpr") ||
         HasExtension(file_name, ".dpk") || HasExtension(file_name, ".inc");
}
bool IsProjectGroupFile(std::string_view file_name) {
  return HasExtension(file_name, ".groupproj");
}
bool IsProjectFile(std::string_view file_name) {
  return HasExtension(file_name, ".dproj") || HasExtension(file_name, ".cproj");
}

bool FileNameLess::operator()(const std::string &a, const std::string &b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // The casts rank bytes from 0x80 upwards above ASCII whether or not `char` is signed. Names
    // that differ only in ASCII case count as equal.
    return static_cast<unsigned char>(kestrine::ascii_lower(x)) <
           static_cast<unsigned char>(kestrine::ascii_lower(y));
  });
}

// ---- The ordered sender ----

bool TOrderedSender::SendingHere() { return sending_depth > 0; }

void TOrderedSender::Send(corvane::jsonrpc::TRequestOrNotificationClass type, Value params) {
  // Runs before the lock is taken, because the flush sends through this same sender and needs the
  // lock itself.
  if (!SendingHere() && before_)
    before_();
  const bool main = IsMainThread();
  // The main thread tries the lock as a wait condition instead of blocking on it; hence each
  // release below is followed by `WakeMainThread`, so that a waiting main thread tests it again.
  // The lock is held until the task is done, which keeps the notifications in order.
  if (main)
    MainThread().wait_until([&] { return mu_.try_lock(); }, INFINITE);
  else
    mu_.lock();
  ++sending_depth;
  try {
    auto task = connection_.SendNotificationAsync(type, std::move(params));
    if (main)
      corvane::threading::WaitForTask(task, INFINITE);
    else
      task->Wait();
  } catch (...) {
    // A count left above zero would turn off the flush for this thread, and a lock left held would
    // stop every later sender.
    --sending_depth;
    mu_.unlock();
    corvane::threading::WakeMainThread();
    throw;
  }
  --sending_depth;
  mu_.unlock();
  corvane::threading::WakeMainThread();
}

// ---- The buffer notifier ----

class TIDESourceEditorNotifier final : public notifiers::TSourceEditorNotifierBase {
public:
  TIDESourceEditorNotifier(host::SourceEditor *editor, TWorkspaceSync *manager)
      : TSourceEditorNotifierBase(editor), manager_(manager) {}
  void Unregister() override {
    if (manager_) {
      TWorkspaceSync *manager = std::exchange(manager_, nullptr);
      manager->RemoveNotifier(this);
    }
    TSourceEditorNotifierBase::Unregister();
  }
  void Modified() override {
    if (manager_ && Editor())
      manager_->Modified(Editor()->file_name());
  }

private:
  TWorkspaceSync *manager_;
};

// ---- The synchronisation ----

TWorkspaceSync::TWorkspaceSync(TLanguageClient &client, TWorkspaceDescriber describer)
    : client_(client), describer_(std::move(describer)) {
  // Shared, because the task begun in `Start` keeps its own reference to the sender.
  sender_ = std::make_shared<TOrderedSender>(client_.Connection(), [this] { BeforeSend(); });
  client_.Connection().OnBeforeSend = [this](corvane::jsonrpc::TJsonRpcConnection &) {
    BeforeSend();
  };
}

// The hook, the startup task and the timer all lead back to this object through a captured `this`,
// so each is cleared, awaited or stopped before the members go.
TWorkspaceSync::~TWorkspaceSync() {
  client_.Connection().OnBeforeSend = nullptr;
  if (startup_)
    corvane::threading::WaitForTask(startup_, INFINITE);
  StopTimer();
  DetachAll();
}

void TWorkspaceSync::BeforeSend() {
  // Any sending thread may test the flag, but the set of files behind it is left to `Flush`, which
  // is moved to the main thread.
  if (!pending_.load() || TOrderedSender::SendingHere())
    return;
  // The message about to go out is sent whatever becomes of the flush.
  try {
    if (IsMainThread())
      Flush();
    else
      MainThread().invoke([this] { Flush(); });
  } catch (const std::exception &) {
    corvane::log::LogErrorEx(corvane::log::category::WorkspaceSync, std::current_exception(),
                             "Flush before send failed");
  }
}

// The registered IDE notifier refers to this object, so the result has to be disposed of before
// this object is destroyed.
host::DisposableRef TWorkspaceSync::Start() {
  host::Host &ide = Ide();
  host::ModuleServices *modules = ide.module_services();
  // `state_` is 0 with nothing open, 1 while a group file opens, 2 while a project opens on its
  // own, and 3 once the group is open.
  state_ = modules && modules->project_group() ? 3 : 0;
  AnnounceProjectGroup(false);

  // The items are built on this thread; the task gets only finished data and the sender, and so
  // touches no host object.
  std::vector<TTextDocumentItem> items;
  if (modules)
    for (host::Module *module : modules->modules()) {
      host::SourceEditor *editor = module ? module->source_editor() : nullptr;
      if (!editor)
        continue;
      std::string file = editor->file_name();
      if (HasExtension(file, ".pas") || HasExtension(file, ".inc"))
        items.push_back(describer_.TextDocumentItem(editor));
    }
  if (!items.empty())
    startup_ = corvane::threading::TTask<>::Run([sender = sender_, items = std::move(items)] {
      for (const auto &item : items)
        sender->Send(MessageType<TDidOpenTextDocumentNotificationType>(),
                     Value::From(TDidOpenTextDocumentParams{item}));
    });

  // Buffers of other file types are watched too; `Flush` leaves them out.
  if (host::EditorServices *editors = ide.editor_services())
    for (host::SourceEditor *editor : editors->buffers())
      Attach(editor);

  host::IdeNotifiers *list = ide.ide_notifiers();
  if (!list)
    return disposing::EmptyDisposable();
  int index = list->add_notifier(std::make_shared<TIdeNotifier>(*this));
  return std::make_shared<disposing::TNotifierDisposer>(
      index, [list](int i) { list->remove_notifier(i); });
}

// `reopen_documents` is false only from `Start`, which sends the open documents through its own
// task.
void TWorkspaceSync::AnnounceProjectGroup(bool reopen_documents) {
  host::Host &ide = Ide();
  host::ModuleServices *modules = ide.module_services();
  host::ProjectGroup *group = modules ? modules->project_group() : nullptr;
  if (!group)
    return;
  TDidOpenProjectGroupParams params;
  params.ProjectGroup = describer_.ProjectGroupInfo(group);
  // Rebuilt from what the server is about to be told: `FileNotification` sends an activation only
  // for a project in this set or just added to it.
  project_files_.clear();
  for (const auto &project : params.ProjectGroup.Projects)
    project_files_.insert(UriToFilePath(project.Uri));
  if (host::Project *active = group->active_project())
    params.ActiveProject = TProjectIdentifier::Create(FilePathToUri(active->file_name()));
  sender_->Send(MessageType<TDidOpenProjectGroupNotification>(), Value::From(std::move(params)));

  for (host::Project *project : group->projects())
    if (host::SourceEditor *editor = project ? project->main_source_editor() : nullptr)
      Attach(editor);

  // The server forgot the texts of the last group's documents when it closed: every
  // open document buffer is sent again, so answers follow the buffer, not the disk.
  if (reopen_documents)
    if (host::EditorServices *editors = ide.editor_services())
      for (host::SourceEditor *editor : editors->buffers())
        if (editor && IsDocumentFile(editor->file_name())) {
          Attach(editor);
          SendDidOpen(editor);
        }
}

void TWorkspaceSync::SendDidOpen(host::SourceEditor *editor) {
  sender_->Send(MessageType<TDidOpenTextDocumentNotificationType>(),
                Value::From(TDidOpenTextDocumentParams{describer_.TextDocumentItem(editor)}));
}

void TWorkspaceSync::Attach(host::SourceEditor *editor) {
  if (!editor)
    return;
  // One notifier per buffer: a buffer watched already keeps its notifier.
  for (const auto &notifier : notifiers_)
    if (notifier->Editor() == editor)
      return;
  notifiers_.push_back(
      notifiers::TSourceEditorNotifierBase::Create<TIDESourceEditorNotifier>(editor, this));
}

void TWorkspaceSync::RemoveNotifier(const TIDESourceEditorNotifier *notifier) {
  std::erase_if(notifiers_, [&](const auto &n) { return n.get() == notifier; });
}

void TWorkspaceSync::DetachAll() {
  // Works on a copy, since a notifier that unregisters erases itself from `notifiers_`; the copy
  // keeps the loop valid and the notifier alive.
  auto snapshot = notifiers_;
  for (const auto &notifier : snapshot)
    notifier->Destroyed();
  notifiers_.clear();
}

bool TWorkspaceSync::IsGroupProject(const std::string &file_name) {
  host::ModuleServices *modules = Ide().module_services();
  host::ProjectGroup *group = modules ? modules->project_group() : nullptr;
  if (!group)
    return false;
  for (host::Project *project : group->projects())
    if (project && kestrine::ascii_iequals(project->file_name(), file_name))
      return true;
  return false;
}

void TWorkspaceSync::FileNotification(host::FileNotification code, const std::string &file_name) {
  corvane::log::LogDebug(corvane::log::category::WorkspaceSync,
                         "FileNotification: NotifyCode: {}, FileName: {}", CodeName(code),
                         file_name);
  const FileNameLess less;
  auto same = [&](const std::string &a, const std::string &b) {
    return !less(a, b) && !less(b, a);
  };
  switch (code) {
  case host::FileNotification::FileOpening:
    // Only the first opening decides: a project opened as part of a group file finds state 1 and
    // does not change it.
    if (state_ != 0)
      return;
    if (IsProjectGroupFile(file_name)) {
      state_ = 1;
    } else if (IsProjectFile(file_name)) {
      state_ = 2;
      active_project_file_ = file_name;
    }
    return;
  case host::FileNotification::FileOpened: {
    // Covers a project that became active before it was reported open: `ActiveProjectChanged` then
    // only stored its name, as the project was not yet in `project_files_`, and the activation is
    // sent here. `insert` reports a new entry once, so a repeated opening sends none.
    if (IsProjectFile(file_name) && state_ == 3 && project_files_.insert(file_name).second &&
        same(file_name, active_project_file_))
      sender_->Send(MessageType<TDidActivateProjectNotification>(),
                    Value::From(TDidActivateProjectParams{
                        TProjectIdentifier::Create(FilePathToUri(active_project_file_))}));
    // In state 2 the group is the one the IDE makes around a single project; its announcement
    // waits until the project itself is open.
    if (state_ != 2 && IsProjectGroupFile(file_name)) {
      state_ = 3;
      AnnounceProjectGroup(true);
      return;
    }
    if (IsGroupProject(file_name)) {
      // A project opened on its own moves from 2 to 3 here, one added to an open group stays at 3;
      // both have the whole group announced again.
      if (state_ == 2 || state_ == 3) {
        state_ = 3;
        AnnounceProjectGroup(true);
      }
    }
    if (IsDocumentFile(file_name)) {
      host::ModuleServices *modules = Ide().module_services();
      host::Module *module = modules ? modules->find_module(file_name) : nullptr;
      if (host::SourceEditor *editor = module ? module->source_editor() : nullptr) {
        Attach(editor);
        SendDidOpen(editor);
      }
    }
    return;
  }
  case host::FileNotification::FileClosing:
    if (IsProjectGroupFile(file_name)) {
      // Back to 0, so that the next opening is judged afresh. The notifiers dropped below are
      // attached again by the next announcement.
      state_ = 0;
      active_project_file_.clear();
      project_files_.clear();
      sender_->Send(MessageType<TDidCloseProjectGroupNotification>(),
                    Value::From(TDidCloseProjectGroupParams{{FilePathToUri(file_name)}}));
      DetachAll();
    } else if (IsDocumentFile(file_name)) {
      // A change of this file that is still waiting is flushed first, through the sender's
      // callback.
      sender_->Send(MessageType<TDidCloseTextDocumentNotificationType>(),
                    Value::From(TDidCloseTextDocumentParams{
                        TTextDocumentIdentifier::Create(FilePathToUri(file_name))}));
    }
    return;
  case host::FileNotification::ActiveProjectChanged:
    active_project_file_ = file_name;
    if (state_ == 3 && IsGroupProject(file_name) && project_files_.count(file_name))
      sender_->Send(MessageType<TDidActivateProjectNotification>(),
                    Value::From(TDidActivateProjectParams{
                        TProjectIdentifier::Create(FilePathToUri(file_name))}));
    return;
  }
}

void TWorkspaceSync::StopTimer() {
  if (auto timer = std::exchange(timer_, nullptr))
    timer->Dispose();
}

// Each change starts the two seconds anew: changes at 0 and 1500 ms go out together at 3500 ms,
// unless another message flushes them earlier. Without timers the files wait for that next
// message.
void TWorkspaceSync::Modified(const std::string &file_name) {
  StopTimer();
  pending_files_.insert(file_name);
  pending_.store(true);
  if (host::Timers *timers = Ide().timers())
    timer_ = timers->start(2000, false, [this] { Flush(); });
}

void TWorkspaceSync::Flush() {
  StopTimer();
  // The set is emptied and the flag cleared before the first send, because each `Send` calls
  // `BeforeSend`, which would otherwise flush again from within. A change arriving meanwhile lands
  // in the new set and waits for the next flush.
  TFileNameSet snapshot = std::exchange(pending_files_, {});
  pending_.store(false);
  host::ModuleServices *modules = Ide().module_services();
  for (const std::string &file_name : snapshot) {
    if (!IsDocumentFile(file_name))
      continue;
    // Only names are kept, so the editor is looked up anew; a file closed in the meantime is
    // dropped.
    host::Module *module = modules ? modules->find_module(file_name) : nullptr;
    host::SourceEditor *editor = module ? module->source_editor() : nullptr;
    if (!editor)
      continue;
    TDidChangeTextDocumentParams params;
    params.TextDocument = TVersionedTextDocumentIdentifier::Create(
        FilePathToUri(file_name), corvane::utils::DateTimeToUnixUtc(editor->modified_time()));
    // An event without a range replaces the whole document, so any number of changes since the
    // last flush needs just this one.
    params.ContentChanges.push_back(
        TTextDocumentContentChangeEvent{std::nullopt, std::nullopt, editor->text()});
    sender_->Send(MessageType<TDidChangeTextDocumentNotificationType>(),
                  Value::From(std::move(params)));
  }
}

} // namespace fennick::workspace_sync
