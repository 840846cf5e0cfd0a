/*
 * Shows an element's documentation page in a browser and writes the user's edits back to the
 * source. A change of element or mode saves first, then `Reload` has the provider write the page
 * file, and `LoadCompleted` sends the browser there. Saving reads HTML out of the page, sends it
 * to the provider and applies the workspace edit that comes back. Saves wait while the main
 * thread's loop runs, so other calls can arrive in the middle: `saving_` makes those that would
 * change the page queue up in `held_`. Generation numbers tell the latest load from outdated ones.
 */
#include "quillstone/doc_editor_presenter.h"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "corvane/log/log.h"
#include "corvane/threading/main_thread.h"
#include "corvane/threading/task_exceptions.h"
#include "corvane/utf8_file.h"
#include "fennick/host/host.h"
#include "fennick/ide_lookups.h"
#include "fennick/workspace_edits.h"
#include "language_server_protocol/uri.h"
#include "quillstone/utils.h"
#include "support/ascii.h"

namespace quillstone::editor {

using corvane::log::LogDebug;
using corvane::threading::ITaskRef;
using corvane::threading::MainThread;
using corvane::threading::TCancellationTokenSource;
using corvane::threading::TTaskContinuationOptions;
namespace category = corvane::log::category;

namespace {

const char *ModeName(TDocEditorMode mode) {
  return mode == TDocEditorMode::Design ? "design" : "preview";
}

// The outer HTML of the first `div` whose "data-id" equals the id without regard to case.
std::string MemberHtmlScript(const std::string &member_id) {
  // The id goes in as a JSON string, so quotes and backslashes in it stay inside the script's
  // literal. A null answer means that no `div` matched, and `SaveMember` then sends nothing.
  return "(function(id){id=id.toLowerCase();var d=document.getElementsByTagName('div');"
         "for(var i=0;i<d.length;i++){var v=d[i].getAttribute('data-id');"
         "if(v!==null&&v.toLowerCase()===id)return d[i].outerHTML;}return null;})(" +
         nlohmann::json(member_id).dump() + ")";
}

constexpr const char *kPageHtmlScript = "document.documentElement.outerHTML";
constexpr const char *kFocusSummaryScript =
    "(function(){var e=document.getElementById('summaryContent');if(e)e.focus();})()";

// The text after the first ":"; the whole text without one.
std::string StripKindPrefix(const std::string &member_id) {
  // "M:Foo.Bar" gives "Foo.Bar"; only the first colon counts, so "a:b:c" gives "b:c".
  auto colon = member_id.find(':');
  return colon == std::string::npos ? member_id : member_id.substr(colon + 1);
}

// The text of a task's failure: its first inner exception's.
std::string FailureText(const corvane::threading::EAggregateException *aggregate) {
  // An inner exception that is not a `std::exception` has no text and is passed over for the next
  // one; the aggregate's own text is the last resort.
  if (!aggregate)
    return "The request failed.";
  for (const auto &inner : aggregate->InnerExceptions()) {
    try {
      std::rethrow_exception(inner);
    } catch (const std::exception &e) {
      return e.what();
    } catch (...) {
    }
  }
  return aggregate->what();
}

} // namespace

// The version counts here but not in `TElementLocation::Equals`: when an element goes from version
// 3 to 4 its page is loaded again, yet the history gets no second entry.
bool SameElement(const TDocElementInfo &a, const TDocElementInfo &b) {
  return a.TextDocument.Uri == b.TextDocument.Uri && a.ElementId == b.ElementId &&
         a.TextDocument.Version == b.TextDocument.Version;
}

bool TElementLocation::Equals(const fennick::navigation::ILocation &other) const {
  auto *element = dynamic_cast<const TElementLocation *>(&other);
  return element && element->element_.TextDocument.Uri == element_.TextDocument.Uri &&
         element->element_.ElementId == element_.ElementId;
}

// Marks the presenter as saving for its life (the outermost one only); the calls held back
// meanwhile run from the main thread's queue once it ends.
class TDocEditorPresenter::TSaveScope {
public:
  // `outer_` is worked out before the body sets `saving_`. A nested scope, as when
  // `NotifyMemberModified` arrives during a save, therefore finds it set and leaves clearing it to
  // the outer one.
  explicit TSaveScope(TDocEditorPresenter &self) : self_(self), outer_(!self.saving_) {
    self_.saving_ = true;
  }
  ~TSaveScope() {
    if (!outer_)
      return;
    self_.saving_ = false;
    if (self_.held_.empty())
      return;
    // Posted rather than run here, so that the save returns to its caller first. The presenter may
    // be destroyed before the queue gets to it, hence the check of `alive_`.
    MainThread().post([alive = std::weak_ptr<bool>(self_.alive_), self = &self_] {
      if (auto live = alive.lock(); live && *live)
        self->RunHeld();
    });
  }

private:
  TDocEditorPresenter &self_;
  bool outer_;
};

// The page file's path goes both to the provider and, as a URI, to the browser; made absolute, it
// means the same file to both whatever their working folder.
TDocEditorPresenter::TDocEditorPresenter(const std::string &configuration_path,
                                         std::string page_file)
    : save_timer_(kSaveDelayMs, [this] { SaveTimerTick(); }),
      configuration_(corvane::xml::LoadXmlDocument(configuration_path)),
      page_file_(std::filesystem::absolute(page_file).lexically_normal().string()) {}

// Callbacks that are still queued test `alive_` before they touch the presenter, so the flag is
// cleared before anything else goes. Pending edits are not saved here.
TDocEditorPresenter::~TDocEditorPresenter() {
  *alive_ = false;
  save_timer_.Stop();
  if (complete_subscription_)
    complete_subscription_->Dispose();
}

// The old subscription ends before `browser_` changes, so a page finishing in the former browser
// is not taken for one in the new. A null browser leaves no subscription.
void TDocEditorPresenter::SetView(IDocEditorView *view, fennick::host::PageHost *browser) {
  if (complete_subscription_)
    complete_subscription_->Dispose();
  complete_subscription_ = nullptr;
  view_ = view;
  browser_ = browser;
  if (browser_)
    complete_subscription_ = browser_->on_document_complete([this] { DocumentCompleted(); });
}

// True means the call was queued and the caller must return at once. The call runs after the
// caller's frame is gone, so it has to hold its arguments by value.
bool TDocEditorPresenter::HoldWhileSaving(std::function<void()> call) {
  if (!saving_)
    return false;
  held_.push_back(std::move(call));
  return true;
}

void TDocEditorPresenter::RunHeld() {
  while (!saving_ && !held_.empty()) {
    // Taken out of the queue before it runs, since the call may itself save, and calls arriving
    // during that save are added to `held_`. Calls run in the order they came.
    auto call = std::move(held_.front());
    held_.erase(held_.begin());
    call();
  }
}

void TDocEditorPresenter::SetActiveElement(const std::optional<TDocElementInfo> &element) {
  if (HoldWhileSaving([this, element] { SetActiveElement(element); }))
    return;
  LogDebug(category::DocEditor, "Enter SetActiveElement");
  if (active_ && element && SameElement(*active_, *element)) {
    LogDebug(category::DocEditor, "SetActiveElement Discarded");
    return;
  }
  // Saved while the old element is still active: if the save throws, the element and its edits
  // stay as they were.
  SaveIfModified();
  active_ = element;
  if (active_) {
    LogDebug(category::DocEditor, "Set active element: `{}`", active_->ElementId);
    auto location = std::make_shared<TElementLocation>(*active_);
    // A new version of the element in front is the same place.
    auto *current = dynamic_cast<TElementLocation *>(history_.Current().get());
    if (!current || !current->Equals(*location))
      history_.Add(location);
  } else {
    LogDebug(category::DocEditor, "Set active element: nil.");
  }
  Reload();
}

// The answer of a load begun with the former provider will be ignored, so `loading_` must be
// cleared here or later loads would queue for good. With a null provider a queued load stays
// queued for the next one.
void TDocEditorPresenter::SetDocProvider(std::shared_ptr<IDocProvider> provider) {
  provider_ = std::move(provider);
  loading_ = false;
  if (load_queued_ && active_ && provider_) {
    load_queued_ = false;
    StartLoad(load_generation_);
  }
}

void TDocEditorPresenter::Reload() {
  if (HoldWhileSaving([this] { Reload(); }))
    return;
  SaveIfModified();
  if (switch_to_design_) {
    switch_to_design_ = false;
    mode_ = TDocEditorMode::Design;
    ModeChanged();
  }
  error_page_shown_ = false;
  LogDebug(category::DocEditor, "Reload documentation");
  // From here on the page in the browser is no longer the one to save into.
  shown_.reset();
  // The blank page takes a number too, so a load still under way for the former element can no
  // longer put its page in the browser.
  uint64_t generation = ++load_generation_;
  if (!active_) {
    navigated_generation_ = generation;
    blank_shown_ = true;
    if (browser_)
      browser_->navigate("about:blank");
    return;
  }
  document_loaded_ = false;
  // Loads share one page file, so only one runs at a time and later requests collapse into one.
  // With load 5 under way, requests 6 and 7 only set the flag; when 5 ends, a single load starts
  // as number 7.
  if (loading_) {
    load_queued_ = true;
    return;
  }
  StartLoad(generation);
}

void TDocEditorPresenter::StartLoad(uint64_t generation) {
  TLoadDocumentationParams params;
  params.TextDocument.Uri = active_->TextDocument.Uri;
  params.ElementId = active_->ElementId;
  params.Mode = ModeName(mode_);
  params.Layout = layout_ == TDocEditorLayout::Normal ? "normal" : "compact";
  params.ContentEditable = mode_ == TDocEditorMode::Design;
  params.OutputPath = page_file_;
  if (!provider_)
    throw EDocSaveError("DocProvider is not set.");
  auto task = provider_->LoadDocumentation(params, {});
  // Set only once the request is out: an exception from the provider leaves no load marked as
  // running.
  loading_ = true;
  TDocElementInfo element = *active_;
  std::weak_ptr<bool> alive = alive_;
  std::weak_ptr<IDocProvider> asked = provider_;
  task->ContinueWith([this, alive, asked, generation, element](const ITaskRef &done) {
    std::exception_ptr error;
    if (done->IsFaulted()) {
      error = std::make_exception_ptr(EDocSaveError(FailureText(done->GetException())));
    }
    bool canceled = done->IsCanceled();
    // The lambda refers to this continuation's locals, so it relies on `invoke` returning only
    // after it has run. The presenter is touched on the main thread only, after the check that it
    // still lives.
    MainThread().invoke([&] {
      auto live = alive.lock();
      // A load of a provider given up meanwhile (SetDocProvider) holds nothing back.
      if (live && *live && asked.lock() == provider_)
        LoadEnded(generation, element, error, canceled);
    });
  });
}

void TDocEditorPresenter::LoadEnded(uint64_t generation, const TDocElementInfo &element,
                                    const std::exception_ptr &error, bool canceled) {
  loading_ = false;
  if (load_queued_) {
    load_queued_ = false;
    // The page file is free again: the latest request's load goes out now, unless the
    // blank page was asked for meanwhile.
    if (generation != load_generation_ && active_ && provider_) {
      StartLoad(load_generation_);
      return;
    }
  }
  // A cancelled load leaves the browser as it is, without an error page.
  if (!canceled)
    LoadCompleted(generation, element, error);
}

void TDocEditorPresenter::LoadCompleted(uint64_t generation, const TDocElementInfo &element,
                                        const std::exception_ptr &error) {
  // Only the latest load may put its page in the browser.
  if (generation != load_generation_)
    return;
  if (error) {
    std::string text;
    try {
      std::rethrow_exception(error);
    } catch (const std::exception &e) {
      text = e.what();
    }
    // Escaped so that markup in the message, such as "<div>", shows as text. `error_page_shown_`
    // keeps this page from being saved as documentation.
    corvane::utils::SaveUtf8File(page_file_, corvane::xml::XmlEscape(text));
    error_page_shown_ = true;
  }
  if (browser_) {
    if (browser_->busy() &&
        !MainThread().wait_until([this] { return !browser_->busy(); }, kBrowserBusyLimitMs))
      browser_->stop();
    // The page that finished during the wait is going: only this one's loading counts.
    navigated_generation_ = generation;
    blank_shown_ = false;
    document_loaded_ = false;
    browser_->navigate(language_server_protocol::FilePathToUri(page_file_));
  }
  // The new page starts without edits. After an error `shown_` stays empty, so a save has no
  // element to write to.
  modified_ = false;
  if (!error)
    shown_ = element;
}

// Entering design mode asks for the focus to go to the summary once a page is there; leaving it
// drops a request still waiting.
void TDocEditorPresenter::ModeChanged() {
  focus_summary_pending_ = mode_ == TDocEditorMode::Design;
  if (view_)
    view_->RefreshMode();
}

void TDocEditorPresenter::SetMode(TDocEditorMode mode) {
  if (HoldWhileSaving([this, mode] { SetMode(mode); }))
    return;
  if (mode == mode_)
    return;
  // Must come before `mode_` changes, because outside design mode `SaveIfModified` and `Save` do
  // nothing and the edits would not be written.
  SaveIfModified();
  mode_ = mode;
  ModeChanged();
  Reload();
}

void TDocEditorPresenter::ToggleMode() {
  SetMode(IsDesignMode() ? TDocEditorMode::Preview : TDocEditorMode::Design);
}

void TDocEditorPresenter::DiscardChanges() {
  save_timer_.Stop();
  pending_member_.clear();
  modified_ = false;
}

void TDocEditorPresenter::MarkAsModified() {
  if (!IsDesignMode())
    return;
  modified_ = true;
  ++edit_count_;
  save_timer_.Start();
}

// Holds one changed member at a time: with "M:Foo" pending, "m:foo" changes nothing, while "M:Bar"
// saves "M:Foo" first and then takes its place. `restart` starts the timer on every way out, an
// exception included, since `SaveMember` stops it.
void TDocEditorPresenter::NotifyMemberModified(const std::string &member_id) {
  save_timer_.Stop();
  struct Restart {
    TOneShotTimer &timer;
    ~Restart() { timer.Start(); }
  } restart{save_timer_};
  if (!pending_member_.empty() && !kestrine::ascii_iequals(pending_member_, member_id)) {
    // Emptied before the save waits, so that a further notice arriving meanwhile does not save the
    // same member again.
    std::string other = std::exchange(pending_member_, {});
    TSaveScope scope(*this);
    SaveMember(other);
  }
  pending_member_ = member_id;
}

void TDocEditorPresenter::NavigateRequested(const std::string &link) {
  if (HoldWhileSaving([this, link] { NavigateRequested(link); }))
    return;
  SaveIfModified();
  // One link is kept: a second request before `FireNavigateLink` replaces the first.
  pending_link_ = link;
  if (view_)
    view_->QueueNavigation();
}

void TDocEditorPresenter::FireNavigateLink() {
  if (on_navigate_link_)
    on_navigate_link_(*this, pending_link_);
}

void TDocEditorPresenter::DocumentCompleted() {
  // A page that finishes after a newer load began is about to be replaced.
  if (navigated_generation_ != load_generation_)
    return;
  document_loaded_ = true;
  // The blank page has no summary: the focus waits for the first page of an element.
  if (!blank_shown_)
    PageShown();
}

void TDocEditorPresenter::PageShown() {
  if (focus_summary_pending_) {
    focus_summary_pending_ = false;
    FocusSummary();
  }
}

// Before the page is loaded the wish is only remembered, and `PageShown` repeats it. True means
// the script was started, not that the page has a summary to focus.
bool TDocEditorPresenter::FocusSummary() {
  if (!document_loaded_) {
    focus_summary_pending_ = true;
    return false;
  }
  if (!browser_)
    return false;
  try {
    browser_->set_focus();
    browser_->run_script(kFocusSummaryScript);
    return true;
  } catch (const std::exception &) {
    return false;
  }
}

void TDocEditorPresenter::SaveTimerTick() {
  save_timer_.Stop();
  // Nobody above the timer can tell the user: a failed save goes to the IDE's report,
  // one the user cancelled stays silent. Either way the edits stay marked.
  try {
    Save(false);
  } catch (...) {
    if (!corvane::threading::IsCancellation(std::current_exception()))
      fennick::host::ReportException(std::current_exception());
  }
}

void TDocEditorPresenter::SaveIfModified() {
  if (IsDesignMode() && IsModified())
    Save(false);
}

void TDocEditorPresenter::Save(bool force) {
  save_timer_.Stop();
  if (!IsDesignMode() || saving_)
    return;
  TSaveScope scope(*this);
  if (force || modified_) {
    if (error_page_shown_ || !document_loaded_ || !browser_)
      return;
    // If the count is 7 here and an edit during the wait makes it 8, `modified_` stays set for the
    // next save. An exception from the save leaves it set as well.
    uint64_t edits = edit_count_;
    SaveWholePage();
    // An edit made while the save waited is not in the saved page: it stays pending.
    if (edits == edit_count_)
      modified_ = false;
  }
  if (!pending_member_.empty()) {
    // A copy, because `NotifyMemberModified` can put another member in `pending_member_` during
    // the save; that one must not be cleared below.
    std::string member = pending_member_;
    SaveMember(member);
    if (pending_member_ == member)
      pending_member_.clear();
  }
}

// The browser answers in JSON. A value that is not a string, null and malformed text included,
// gives no result; a failed script throws. Callers check `browser_` first.
std::optional<std::string> TDocEditorPresenter::ReadPage(const std::string &script) {
  std::optional<kestrine::Result<std::string>> answer;
  browser_->eval(
      script, [&answer, alive = std::weak_ptr<bool>(alive_)](kestrine::Result<std::string> result) {
        if (auto live = alive.lock(); live && *live)
          answer = std::move(result);
      });
  // The callback writes to a local of this function, so the wait has no limit: returning early
  // would leave it a dangling reference.
  MainThread().wait_until([&] { return answer.has_value(); }, corvane::threading::INFINITE);
  if (!answer->has_value())
    throw EDocSaveError("The page could not be read: " + answer->error().display());
  auto value = nlohmann::json::parse(answer->value(), nullptr, false);
  if (!value.is_string())
    return std::nullopt;
  return value.get<std::string>();
}

void TDocEditorPresenter::SaveWholePage() {
  if (!active_)
    throw EDocSaveError("ActiveElement is not set.");
  // The page in the browser belongs to the element it was loaded for; without one the
  // page is not an editor page of any element.
  if (!shown_)
    return;
  LogDebug(category::DocEditor, "Saving documentation");
  auto html = ReadPage(kPageHtmlScript);
  if (!html)
    return;
  TSaveDocumentationParams params;
  params.TextDocument = shown_->TextDocument;
  params.ElementId = shown_->ElementId;
  params.Html = std::move(*html);
  params.IsSummary = false;
  params.Format.MaxWidth = quillstone::utils::GetEditorRightMargin();
  SendSave(std::move(params));
  LogDebug(category::DocEditor, "Saved documentation");
  if (browser_ && !browser_->has_focus())
    FocusSummary();
}

void TDocEditorPresenter::SaveMember(const std::string &member_id) {
  save_timer_.Stop();
  if (!browser_ || !document_loaded_ || error_page_shown_ || !shown_)
    return;
  auto html = ReadPage(MemberHtmlScript(member_id));
  // Checked again because the main thread's loop ran while the page was read, and the state tested
  // above may have changed.
  if (!html || !active_ || !shown_)
    return;
  TSaveDocumentationParams params;
  params.TextDocument = shown_->TextDocument;
  // The page was searched with the full id, but the provider gets it without the kind: "M:Foo.Bar"
  // is sent as "Foo.Bar".
  params.ElementId = StripKindPrefix(member_id);
  params.Html = std::move(*html);
  params.IsSummary = true;
  params.Format.MaxWidth = quillstone::utils::GetEditorRightMargin();
  SendSave(std::move(params));
}

void TDocEditorPresenter::SendSave(TSaveDocumentationParams params) {
  if (!provider_)
    throw EDocSaveError("DocProvider is not set.");
  // Taken before the request goes out, so that they describe the buffers the save started from and
  // not those after the wait.
  auto counters = fennick::utils::TakeBufferCounters();
  // Handed to the progress callback too, so whoever shows the progress can cancel the save.
  auto source = TCancellationTokenSource::Create();
  auto task = provider_->SaveDocumentation(params, source->GetToken());
  std::function<void(const ITaskRef &)> show_progress;
  if (on_show_progress_)
    show_progress = [this, source](const ITaskRef &t) { on_show_progress_(t, source); };
  corvane::threading::WaitForTaskWithProgress(task, kSaveProgressDelayMs, show_progress);
  TWorkspaceEdit edit;
  try {
    edit = task->GetResult();
  } catch (const corvane::threading::EAggregateException &e) {
    // A cancellation passes on unchanged: `SaveTimerTick` recognises it and stays silent, whereas
    // an `EDocSaveError` would be reported to the user.
    if (corvane::threading::IsCancellation(std::current_exception()))
      throw;
    throw EDocSaveError(FailureText(&e)); // the server's own words, not the task's wrapper
  }
  auto refused = fennick::utils::ApplyWorkspaceEdit(edit, &counters);
  if (!refused.empty())
    throw EDocSaveError(refused.front().Reason);
}

void TDocEditorPresenter::GoToDeclaration() {
  if (!active_ || !provider_)
    return;
  TResolveElementParams params{active_->TextDocument, active_->ElementId};
  auto task = provider_->ResolveElement(params, {});
  // The continuation does not use the presenter, so it may finish after the presenter is gone. A
  // failed request or an element without a location does nothing.
  task->ContinueWith(
      [](const std::shared_ptr<ITask<std::optional<TSymbolLocation>>> &done) {
        if (done->GetStatus() != corvane::threading::TTaskStatus::RanToCompletion)
          return;
        auto location = done->GetResult();
        if (!location)
          return;
        MainThread().post([location = *location] { OpenSymbolLocation(location, true); });
      },
      TTaskContinuationOptions::NotOnCanceled);
}

void TDocEditorPresenter::OpenSymbolLocation(const TSymbolLocation &location, bool activate) {
  auto file = language_server_protocol::UriToFilePath(location.Uri);
  if (file.empty())
    return;
  auto *view = fennick::utils::GetEditViewForFile(file);
  if (!view)
    return;
  if (activate)
    view->show();
  const auto &start =
      location.SelectionRange ? location.SelectionRange->Start : location.Range.Start;
  // Lines are 1-based on both sides (the protocol's reader converts); the location's
  // character counts from 0, the editor's column from 1.
  fennick::utils::GoToPositionCentered(*view, {.line = static_cast<int>(start.Line),
                                               .column = static_cast<int>(start.Character) + 1});
}

void TDocEditorPresenter::GoBack() {
  history_.GoBack();
  GoToLocation(history_.Current());
}

void TDocEditorPresenter::GoForward() {
  history_.GoForward();
  GoToLocation(history_.Current());
}

void TDocEditorPresenter::GoToHistoryLocation(const fennick::navigation::ILocationRef &location) {
  if (!location)
    return;
  history_.Add(location);
  GoToLocation(location);
}

// An empty location, or one of another kind, is ignored, so `GoBack` and `GoForward` can pass on
// whatever the history holds. The element's declaration is opened; the active element is not
// changed here.
void TDocEditorPresenter::GoToLocation(const fennick::navigation::ILocationRef &location) {
  if (auto *element = dynamic_cast<TElementLocation *>(location.get()))
    OpenSymbolLocation(element->Element().Location, true);
}

} // namespace quillstone::editor
