// Where the caret of the IDE's front editor is, and a change event for it: the front view
// changing, its text changing, its caret moving to another line or column.
//
//   auto provider = TActiveEditorProvider::Create();
//   auto sub = provider->OnChanged([](IActiveEditorProvider& p) { Show(p.ActivePosition()); });
//   // the handler ran once at once; the IDE is watched while `sub` is not disposed
//   provider->ActivePosition()->ToString()   -> "/p/Unit1.pas:12:4"
//
// The IDE is watched only while a handler is registered. Main thread only; handlers are
// called on it, in registration order.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "fennick/host/disposable.h"
#include "fennick/host/editor.h"
#include "language_server_protocol/document_records.h"

namespace fennick::editor {

struct TDocumentPosition {
  std::string FileName;
  /// The buffer's modification time in whole seconds since 1970-01-01 UTC.
  int64_t Version = 0;
  /// The caret: 1-based line, 0-based UTF-8 byte character.
  language_server_protocol::TPosition Position;

  /// "<file>:<line>:<character>".
  std::string ToString() const;
  /// Same file (without case), version and position.
  bool Equals(const TDocumentPosition &other) const;
};

class IActiveEditorProvider;
using TNotifyEvent = std::function<void(IActiveEditorProvider &sender)>;

class IActiveEditorProvider {
public:
  virtual ~IActiveEditorProvider() = default;
  /// The caret of the front view; none when no editor is open.
  virtual std::optional<TDocumentPosition> ActivePosition() = 0;
  /// Registers a handler and calls it once at once; disposing the result unregisters it.
  virtual host::DisposableRef OnChanged(TNotifyEvent handler) = 0;
};

class TActiveEditorProvider final : public IActiveEditorProvider,
                                    public std::enable_shared_from_this<TActiveEditorProvider> {
public:
  static std::shared_ptr<TActiveEditorProvider> Create();
  ~TActiveEditorProvider() override;

  std::optional<TDocumentPosition> ActivePosition() override;
  host::DisposableRef OnChanged(TNotifyEvent handler) override;
  /// Calls every handler.
  void NotifyListeners();

private:
  TActiveEditorProvider() = default;
  void RemoveListener(int id);

  std::map<int, TNotifyEvent> listeners_; // by registration order
  int next_id_ = 0;
  host::DisposableRef edit_view_disposable_;
};

} // namespace fennick::editor
