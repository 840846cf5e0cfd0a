// What the editor page's tests share: waits that keep the Qt event loop running, page
// answers, keys and clicks given to the page as a user gives them, screenshots under the
// build tree, and a session of the real `quillstone server` behind the fake IDE with a
// real project group open, its buffers kept in step with the server.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QKeySequence>
#include <QString>
#include <QVariant>

#include <gtest/gtest.h>

#include "corvane/jsonrpc/pipe_connection_factory.h"
#include "fennick/testing/fake_ide.h"
#include "fennick/workspace_sync.h"
#include "quillstone/client.h"
#include "quillstone/doc_editor_control.h"
#include "quillstone/doc_provider.h"

class QWidget;

namespace quillstone::editor::testing {

/// How long the page or the server may take before a test fails.
inline constexpr uint32_t kWaitMs = 20000;

/// Makes the Qt main thread the runtime's main thread again (the fake IDE put its own).
void UseQtMainThread();

/// Runs the event loop until `done()` holds, at most `timeout_ms`; whether it held.
bool WaitFor(const std::function<bool()> &done, uint32_t timeout_ms = kWaitMs);
void Pump(uint32_t ms);
/// The page's value of `script` (invalid when none came in time).
QVariant Eval(corvane::components::TWebBrowserEx &browser, const QString &script);
/// Presses and releases `keys` on the view's focus proxy, where a user's keys arrive.
void Press(corvane::components::TWebBrowserEx &browser, const QKeySequence &keys);
/// Types `text` into the page, one key at a time.
void Type(corvane::components::TWebBrowserEx &browser, const QString &text);
/// Puts the page's selection on the text `js_range` (a script whose value is a Range),
/// focusing the view, and waits until the page has pushed it.
void Select(TQtPageHost &page, const QString &js_range);
/// Saves a picture of `widget` as <work folder>/screenshots/<name>.png once it painted.
void Screenshot(QWidget &widget, const QString &name);
std::string ReadAll(const std::filesystem::path &path);
/// A fresh folder for one test under the build tree.
std::filesystem::path WorkFolder(const std::string &name);

/// The fake IDE with a group open, the real server started on it and the buffers synced.
class TServerSession {
public:
  /// Opens `group_file`, starts the server and the workspace synchronisation, then opens
  /// `units` in editors with their text on disk.
  TServerSession(const std::filesystem::path &group_file,
                 const std::vector<std::filesystem::path> &units);
  ~TServerSession();

  fennick::testing::FakeIde &Ide() { return *ide_; }
  const std::shared_ptr<IDocProvider> &Docs() const { return docs_; }
  fennick::testing::FakeSourceEditor &Buffer(const std::filesystem::path &unit);
  /// Moves the caret of `unit`'s editor (1-based line and column) and lets the fake
  /// clock run past the inspector's rest.
  void MoveCaret(const std::filesystem::path &unit, int line, int column);

private:
  struct TRestoreMainThread {
    ~TRestoreMainThread() { UseQtMainThread(); }
  } restore_;
  std::unique_ptr<fennick::testing::FakeIde> ide_;
  corvane::jsonrpc::TPipeJsonRpcConnectionFactory factory_;
  std::unique_ptr<TQuillstoneClient> client_;
  std::shared_ptr<IDocProvider> docs_;
  std::unique_ptr<fennick::workspace_sync::TWorkspaceSync> sync_;
  fennick::host::DisposableRef registration_;
};

} // namespace quillstone::editor::testing
