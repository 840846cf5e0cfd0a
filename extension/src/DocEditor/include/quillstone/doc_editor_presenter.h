// The logic of one documentation editor page: which element is shown, its page rendered
// by the server into the page file and shown in the page host, edits of the page sent
// back and applied to the source buffer as one undo step, preview and design modes, and
// the element history.
//
//   TDocEditorPresenter presenter("/opt/q/Configurations.xml", pages + "/Start.html");
//   presenter.SetView(&frame, &page);  presenter.SetDocProvider(docs);
//   presenter.SetActiveElement(element);   // page requested; shown once the server wrote it
//   presenter.MarkAsModified();            // from the page: saved 400 ms after the last edit
//
// Each presenter owns its page file, so two presenters never show or save each other's
// page. A page is only ever saved into the element it was rendered for. While a save
// waits for the server, element changes, reloads, mode changes and link navigation are
// held back and run, in order, once the edit is applied. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/exceptions.h"
#include "corvane/threading/cancellation.h"
#include "corvane/threading/task.h"
#include "corvane/xml.h"
#include "fennick/host/page_host.h"
#include "fennick/navigation_history.h"
#include "quillstone/doc_provider.h"
#include "quillstone/one_shot_timer.h"

namespace quillstone::editor {

/// The element a page is about.
struct TDocElementInfo {
  TVersionedTextDocumentIdentifier TextDocument;
  std::string ElementId;
  TSymbolLocation Location;
};

/// Same document uri, element id and version (both absent or both equal).
bool SameElement(const TDocElementInfo &a, const TDocElementInfo &b);

/// A history entry: one element; equal to another of the same uri and element id.
class TElementLocation final : public fennick::navigation::ILocation {
public:
  explicit TElementLocation(TDocElementInfo element) : element_(std::move(element)) {}
  std::string DisplayText() const { return element_.ElementId; }
  bool Equals(const fennick::navigation::ILocation &other) const;
  const TDocElementInfo &Element() const { return element_; }

private:
  TDocElementInfo element_;
};

/// The frame that shows the page.
class IDocEditorView {
public:
  virtual ~IDocEditorView() = default;
  /// Brings the mode tabs and toolbars in line with the presenter's mode.
  virtual void RefreshMode() = 0;
  /// Calls the presenter's `FireNavigateLink` later, after the page's call returned.
  virtual void QueueNavigation() = 0;
};

/// A save that cannot be made or whose edit could not be applied.
class EDocSaveError : public corvane::Exception {
public:
  using corvane::Exception::Exception;
};

enum class TDocEditorMode : uint8_t { Preview = 0, Design = 1 };
enum class TDocEditorLayout : uint8_t { Compact = 0, Normal = 1 };

/// The page files in the per-user folder: the inspector's and the explorer's; each
/// presenter writes and shows only its own.
inline constexpr std::string_view kInspectorPageFileName = "Start.html";
inline constexpr std::string_view kExplorerPageFileName = "Explorer.html";

/// The delays of the page's work, in milliseconds.
inline constexpr uint32_t kSaveDelayMs = 400;
inline constexpr uint32_t kSaveProgressDelayMs = 300;
inline constexpr uint32_t kBrowserBusyLimitMs = 3000;

class TDocEditorPresenter {
public:
  using TNavigateLinkEvent = std::function<void(TDocEditorPresenter &, const std::string &)>;
  /// Shows a modal progress window over a save that takes long; cancelling it cancels
  /// `source`.
  using TShowProgress =
      std::function<void(const corvane::threading::ITaskRef &,
                         const std::shared_ptr<corvane::threading::ICancellationTokenSource> &)>;

  /// Loads the configuration (raises its parse error); `page_file` is this presenter's own
  /// (a relative path is taken from the current folder: the server wants it absolute).
  TDocEditorPresenter(const std::string &configuration_path, std::string page_file);
  ~TDocEditorPresenter();
  TDocEditorPresenter(const TDocEditorPresenter &) = delete;
  TDocEditorPresenter &operator=(const TDocEditorPresenter &) = delete;

  void SetView(IDocEditorView *view, fennick::host::PageHost *browser);
  /// A new provider (a restarted server): a load still out on the old one no longer holds
  /// the page file back.
  void SetDocProvider(std::shared_ptr<IDocProvider> provider);
  const std::shared_ptr<IDocProvider> &DocProvider() const { return provider_; }
  void SetLayout(TDocEditorLayout layout) { layout_ = layout; }
  void SetSwitchToDesignOnReload(bool value) { switch_to_design_ = value; }
  void SetOnNavigateLink(TNavigateLinkEvent handler) { on_navigate_link_ = std::move(handler); }
  void SetOnShowProgress(TShowProgress handler) { on_show_progress_ = std::move(handler); }

  void SetActiveElement(const std::optional<TDocElementInfo> &element);
  void Reload();
  void Save(bool force);
  void SaveIfModified();
  bool IsModified() const { return modified_ || !pending_member_.empty(); }
  bool IsDesignMode() const { return mode_ == TDocEditorMode::Design; }
  bool HasElement() const { return active_.has_value(); }
  const std::optional<TDocElementInfo> &ActiveElement() const { return active_; }
  void DiscardChanges();
  void SetMode(TDocEditorMode mode);
  void ToggleMode();
  TDocEditorMode Mode() const { return mode_; }

  // From the page.
  void MarkAsModified();
  void NotifyMemberModified(const std::string &member_id);
  void NavigateRequested(const std::string &link);
  void FireNavigateLink();
  void DocumentCompleted();
  bool FocusSummary();
  /// Focuses the summary once the next page is shown.
  void SetFocusSummaryPending(bool value) { focus_summary_pending_ = value; }

  void GoToDeclaration();
  bool CanGoBack() const { return history_.CanGoBack(); }
  bool CanGoForward() const { return history_.CanGoForward(); }
  void GoBack();
  void GoForward();
  void GoToLocation(const fennick::navigation::ILocationRef &location);
  /// A place picked from the history menu: it becomes the history's current place and
  /// its element is opened.
  void GoToHistoryLocation(const fennick::navigation::ILocationRef &location);
  static void OpenSymbolLocation(const TSymbolLocation &location, bool activate);

  const fennick::navigation::TNavigationHistory &History() const { return history_; }
  const corvane::xml::TXmlDocument &Configuration() const { return *configuration_; }
  const std::string &PageFile() const { return page_file_; }
  bool ErrorPageShown() const { return error_page_shown_; }
  bool DocumentLoaded() const { return document_loaded_; }
  bool SaveTimerRunning() const { return save_timer_.Running(); }
  const std::string &PendingMemberId() const { return pending_member_; }

private:
  void SaveTimerTick();
  void ModeChanged();
  void PageShown();
  /// Asks the server to write the active element's page into the page file.
  void StartLoad(uint64_t generation);
  void LoadEnded(uint64_t generation, const TDocElementInfo &element,
                 const std::exception_ptr &error, bool canceled);
  void LoadCompleted(uint64_t generation, const TDocElementInfo &element,
                     const std::exception_ptr &error);
  void SaveWholePage();
  void SaveMember(const std::string &member_id);
  /// Reads a value of the page, serving the host's loop until the page answered.
  std::optional<std::string> ReadPage(const std::string &script);
  void SendSave(TSaveDocumentationParams params);
  /// True when `call` was held back because a save waits; it runs after the save.
  bool HoldWhileSaving(std::function<void()> call);
  void RunHeld();

  IDocEditorView *view_ = nullptr;
  fennick::host::PageHost *browser_ = nullptr;
  fennick::host::DisposableRef complete_subscription_;
  std::shared_ptr<IDocProvider> provider_;
  std::optional<TDocElementInfo> active_;
  /// The element whose page the browser holds; none while a page loads or after an error.
  std::optional<TDocElementInfo> shown_;
  TDocEditorMode mode_ = TDocEditorMode::Preview;
  TDocEditorLayout layout_ = TDocEditorLayout::Compact;
  bool modified_ = false;
  std::string pending_member_;
  fennick::navigation::TNavigationHistory history_;
  TOneShotTimer save_timer_;
  bool focus_summary_pending_ = false;
  bool switch_to_design_ = false;
  std::unique_ptr<corvane::xml::TXmlDocument> configuration_;
  std::string page_file_;
  std::string pending_link_;
  bool error_page_shown_ = false;
  bool document_loaded_ = false;
  uint64_t load_generation_ = 0;
  /// A load is out: the server writes the page file until it answers, so the next load
  /// waits for it (two loads at once could leave the older page in the file).
  bool loading_ = false;
  bool load_queued_ = false;
  /// The load whose page the browser was last sent to.
  uint64_t navigated_generation_ = 0;
  bool blank_shown_ = false;
  class TSaveScope;
  bool saving_ = false;
  uint64_t edit_count_ = 0;
  std::vector<std::function<void()>> held_;
  TNavigateLinkEvent on_navigate_link_;
  TShowProgress on_show_progress_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace quillstone::editor
