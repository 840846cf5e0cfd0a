/*
 * Simulates an IDE in memory so that an extension can be loaded and driven without the real
 * program. The extension calls the host interfaces; calls that change something are mostly kept in
 * public fields or appended to the `events` log, where a test can read them. The test drives the
 * other side: it opens projects and files, types text, presses keys and changes the theme, and
 * those calls fan out to the registered notifiers and listeners. Time stands still until `advance`
 * moves it, which also runs timers and work posted to the main thread. Many entry points first
 * call `check_main_thread`, so a call from a wrong thread throws.
 */
#include "fennick/testing/fake_ide.h"

#include <dlfcn.h>

#include <algorithm>

#include "corvane/exceptions.h"
#include "fennick/disposing.h"

namespace fennick::testing {

using disposing::TDelegatedDisposable;

// ---- Project group from a table ----

class FakeIde::FakeConfiguration final : public host::BuildConfiguration {
public:
  FakeConfiguration(FakeProject &project, const ConfigurationSpec &spec, std::string platform)
      : project_(project), spec_(spec), platform_(std::move(platform)) {}
  std::string name() const override { return spec_.name; }
  host::BuildConfiguration *parent() override;
  std::string platform() const override { return platform_; }
  host::BuildConfiguration *for_platform(const std::string &platform) override;
  std::optional<std::string> property(const std::string &name) const override;
  std::vector<std::string> property_names() const override;

private:
  // Both references point into the owning project: `spec_` is an element of its
  // `spec_.configurations`. The view must not outlive the project, and that vector must not change
  // once views exist.
  FakeProject &project_;
  const ConfigurationSpec &spec_;
  std::string platform_;
};

// Serves as both the project and its configuration list, so `configurations()` returns the object
// itself. Views are built on demand by `view` and stay owned by the project.
class FakeIde::FakeProject final : public host::Project, public host::BuildConfigurations {
public:
  FakeProject(FakeIde &ide, ProjectSpec spec) : ide_(ide), spec_(std::move(spec)) {}
  std::string file_name() const override { return spec_.file_name; }
  std::string project_type() const override { return spec_.project_type; }
  std::string guid() const override { return spec_.guid; }
  // Looks the buffer up by name on each call, so the result is null when the project has no main
  // source and also when that file has been closed or not yet opened.
  host::SourceEditor *main_source_editor() override {
    return spec_.main_source.empty() ? nullptr : ide_.buffer(spec_.main_source);
  }
  host::BuildConfigurations *configurations() override { return this; }
  std::vector<std::string> platforms() const override { return spec_.platforms; }
  std::string active_platform() const override { return spec_.active_platform; }
  std::vector<std::string> module_files() const override { return spec_.modules; }
  std::optional<std::string> option(const std::string &name) const override {
    auto it = spec_.options.find(name);
    if (it == spec_.options.end())
      return std::nullopt;
    return it->second;
  }
  std::vector<host::BuildConfiguration *> all() override {
    std::vector<host::BuildConfiguration *> out;
    for (const auto &c : spec_.configurations)
      out.push_back(view(c.name, ""));
    return out;
  }
  // Null when the spec names an active configuration that is not in its list, because `view` finds
  // no match.
  host::BuildConfiguration *active() override { return view(spec_.active_configuration, ""); }

  /// The configuration `name` seen for `platform`; null when either is unknown.
  FakeConfiguration *view(const std::string &name, const std::string &platform) {
    // An empty platform skips this check, which is how `all` and `active` get views that belong to
    // no platform.
    if (!platform.empty() && std::find(spec_.platforms.begin(), spec_.platforms.end(), platform) ==
                                 spec_.platforms.end())
      return nullptr;
    auto spec = std::find_if(spec_.configurations.begin(), spec_.configurations.end(),
                             [&](const ConfigurationSpec &c) { return c.name == name; });
    if (spec == spec_.configurations.end())
      return nullptr;
    // The key is the pair of name and platform, so asking again for the same pair gives the same
    // pointer. The map holds owning pointers, so a view keeps its address when others are added.
    auto &slot = views_[{name, platform}];
    if (!slot)
      slot = std::make_unique<FakeConfiguration>(*this, *spec, platform);
    return slot.get();
  }

private:
  FakeIde &ide_;
  ProjectSpec spec_;
  // Declared after `spec_`, so it is destroyed first and no view is left referring to a destroyed
  // spec.
  std::map<std::pair<std::string, std::string>, std::unique_ptr<FakeConfiguration>> views_;
};

// Keeps the platform while going up, so the parent of a view for one platform is the parent's view
// for that same platform. Null for a root or for a parent name the project does not have.
host::BuildConfiguration *FakeIde::FakeConfiguration::parent() {
  return spec_.parent.empty() ? nullptr : project_.view(spec_.parent, platform_);
}

host::BuildConfiguration *FakeIde::FakeConfiguration::for_platform(const std::string &platform) {
  return project_.view(spec_.name, platform);
}

// Searches from the most specific value to the least: this configuration's values for the
// platform, then its common values, then the parent by the same two steps. A common value here
// therefore beats a platform value in the parent: with X=1 common in the child and X=2 for the
// platform in the parent, the child answers 1. The parent links must not form a cycle, since a
// name found nowhere is followed up to the root.
std::optional<std::string> FakeIde::FakeConfiguration::property(const std::string &name) const {
  if (!platform_.empty()) {
    auto per = spec_.platform_properties.find(platform_);
    if (per != spec_.platform_properties.end()) {
      auto it = per->second.find(name);
      if (it != per->second.end())
        return it->second;
    }
  }
  auto it = spec_.properties.find(name);
  if (it != spec_.properties.end())
    return it->second;
  // `view` may add to the project's cache even though this method is const; that works because
  // `project_` is a reference, and constness does not reach through it.
  FakeConfiguration *up = spec_.parent.empty() ? nullptr : project_.view(spec_.parent, platform_);
  return up ? up->property(name) : std::nullopt;
}

// Lists only what this configuration sets itself; inherited names are left out although `property`
// would find them. A name set both in common and for the platform appears once.
std::vector<std::string> FakeIde::FakeConfiguration::property_names() const {
  std::vector<std::string> names;
  for (const auto &[name, value] : spec_.properties)
    names.push_back(name);
  if (auto per = spec_.platform_properties.find(platform_); per != spec_.platform_properties.end())
    for (const auto &[name, value] : per->second)
      if (!spec_.properties.contains(name))
        names.push_back(name);
  return names;
}

struct FakeIde::Group final : host::ProjectGroup {
  std::string file;
  std::vector<std::unique_ptr<FakeProject>> projects_;
  size_t active = 0;
  std::string file_name() const override { return file; }
  std::vector<host::Project *> projects() override {
    std::vector<host::Project *> out;
    for (auto &p : projects_)
      out.push_back(p.get());
    return out;
  }
  host::Project *active_project() override {
    // The bounds check covers an empty group and a spec whose active index is past the end; both
    // mean that no project is active.
    return active < projects_.size() ? projects_[active].get() : nullptr;
  }
};

// ---- Buffers, views and controls ----

class FakeEditWriter final : public host::EditWriter {
public:
  explicit FakeEditWriter(FakeSourceEditor &editor) : editor_(editor), original_(editor.text_) {}
  void copy_to(size_t offset) override {
    // An offset behind `pos_` becomes `pos_` and copies nothing; one past the end becomes the
    // length. This also keeps the subtraction below from wrapping around.
    offset = std::clamp(offset, pos_, original_.size());
    out_ += original_.substr(pos_, offset - pos_);
    pos_ = offset;
  }
  // Skips the text up to `offset` by moving the read position without adding to `out_`.
  void delete_to(size_t offset) override { pos_ = std::clamp(offset, pos_, original_.size()); }
  void insert(std::string_view text) override { out_ += text; }
  void commit() override {
    // A second commit must do nothing: `out_` has been moved from, and applying again would
    // replace the buffer and add another undo step.
    if (committed_)
      return;
    committed_ = true;
    // Text after the last position is kept, so a caller need not copy the tail itself.
    out_ += original_.substr(pos_);
    editor_.apply(std::move(out_));
  }

private:
  FakeSourceEditor &editor_;
  std::string original_;
  std::string out_;
  size_t pos_ = 0;
  bool committed_ = false;
};

FakeSourceEditor::FakeSourceEditor(FakeIde &ide, std::string file_name, std::string text)
    : ide_(ide), file_name_(std::move(file_name)), text_(std::move(text)),
      modified_(ide.clock_.Now()) {}

std::string FakeSourceEditor::text() const {
  ide_.check_main_thread("SourceEditor.text");
  return text_;
}
corvane::TDateTime FakeSourceEditor::modified_time() const { return modified_; }
uint64_t FakeSourceEditor::change_count() const { return changes_; }

std::vector<host::EditView *> FakeSourceEditor::views() {
  std::vector<host::EditView *> out;
  for (auto &v : views_)
    out.push_back(v.get());
  return out;
}

// Editor notifiers are numbered by a counter of their own in each editor, so two editors can hand
// out the same index. An index is only good for the editor that returned it.
int FakeSourceEditor::add_notifier(std::shared_ptr<host::EditorNotifier> notifier) {
  ide_.check_main_thread("SourceEditor.add_notifier");
  int index = next_notifier_++;
  notifiers_[index] = std::move(notifier);
  ide_.events.push_back("editornotifier+ " + std::to_string(index));
  return index;
}

void FakeSourceEditor::remove_notifier(int index) {
  ide_.check_main_thread("SourceEditor.remove_notifier");
  if (notifiers_.erase(index))
    ide_.events.push_back("editornotifier- " + std::to_string(index));
}

std::unique_ptr<host::EditWriter> FakeSourceEditor::create_undoable_writer() {
  ide_.check_main_thread("SourceEditor.create_undoable_writer");
  return std::make_unique<FakeEditWriter>(*this);
}

// The single path for edits, shared by a writer's commit and `type_text`. The old text becomes one
// undo step, and the text, count and time are updated before the notifiers run, so a notifier that
// reads the buffer sees the new state.
void FakeSourceEditor::apply(std::string text) {
  undo_.push_back(std::exchange(text_, std::move(text)));
  ++changes_;
  modified_ = ide_.clock_.Now();
  // Works on a copy because a notifier may add or remove notifiers while it runs, which would
  // break iteration over the live map. The copy also keeps each notifier alive for the round, so
  // one removed midway is still called this time.
  auto notifiers = notifiers_;
  for (auto &[index, n] : notifiers)
    n->modified();
}

void FakeSourceEditor::type_text(std::string text) { apply(std::move(text)); }

// Restores the text from before the latest edit and returns false when there is nothing to
// restore. An undo counts as a change too, so `change_count` goes up instead of back. The
// notifiers are not called, and the undone text is not kept for a redo.
bool FakeSourceEditor::undo() {
  if (undo_.empty())
    return false;
  text_ = std::move(undo_.back());
  undo_.pop_back();
  ++changes_;
  modified_ = ide_.clock_.Now();
  return true;
}

FakeEditView &FakeSourceEditor::add_view(bool can_fold) {
  views_.push_back(std::make_unique<FakeEditView>(ide_, *this, can_fold));
  return *views_.back();
}

// Tells the notifiers that the buffer is going away. `close_file` and the IDE's destructor call it
// while the editor still exists, so a notifier may still use it here.
void FakeSourceEditor::notify_destroyed() {
  auto notifiers = notifiers_;
  for (auto &[index, n] : notifiers)
    n->destroyed();
}

host::SourceEditor *FakeEditView::source_editor() { return &editor_; }
host::EditControl *FakeEditView::edit_control() { return &control_; }
void FakeEditView::set_caret(host::CaretPosition position) {
  ide_.check_main_thread("EditView.set_caret");
  control_.move_caret(position);
}
void FakeEditView::set_top_line(int line) {
  ide_.check_main_thread("EditView.set_top_line");
  control_.scroll_to(line);
}
void FakeEditView::show() { ide_.set_top_view(this); }

host::CaretPosition FakeEditControl::caret() const { return caret_; }
host::DisposableRef
FakeEditControl::on_caret_changed(std::function<void(host::CaretPosition)> changed) {
  ide_.check_main_thread("EditControl.on_caret_changed");
  int id = next_listener_++;
  listeners_[id] = std::move(changed);
  // The handle finds the listener by id, so disposing it twice does no harm. It refers to this
  // control, which must still exist when the handle is disposed.
  return std::make_shared<TDelegatedDisposable>([this, id] { listeners_.erase(id); });
}
int FakeEditControl::top_line() const { return top_; }
int FakeEditControl::bottom_line() const { return bottom_; }
host::Folding *FakeEditControl::folding() { return can_fold_ ? this : nullptr; }
bool FakeEditControl::block_is_elided(int line) const { return folded.contains(line); }
// Succeeds only for a line that starts a block in `foldable` and is not folded yet, so true means
// that the state changed.
bool FakeEditControl::elide(int line) {
  ide_.check_main_thread("EditControl.elide");
  if (!foldable.contains(line) || folded.contains(line))
    return false;
  folded.insert(line);
  return true;
}
bool FakeEditControl::unelide(int line) {
  ide_.check_main_thread("EditControl.unelide");
  return folded.erase(line) > 0;
}
// Maps a line hidden in a folded block to the line that starts the block, and returns other lines
// as they are. With a block from 10 to 20 folded, 15 gives 10, while 10 and 21 stay the same: the
// start line itself remains visible and the end line counts as hidden.
int FakeEditControl::previous_unelided_line(int line) const {
  for (int start : folded) {
    auto block = foldable.find(start);
    if (block != foldable.end() && line > start && line <= block->second)
      return start;
  }
  return line;
}
// Listeners run even when the position is the same as before. They are called from a copy, so a
// listener may dispose its own registration.
void FakeEditControl::move_caret(host::CaretPosition position) {
  caret_ = position;
  auto listeners = listeners_;
  for (auto &[id, listener] : listeners)
    listener(position);
}

// ---- The page host ----

void FakePageHost::navigate(const std::string &url) {
  navigations.push_back(url);
  busy_ = true;
}
host::DisposableRef FakePageHost::on_document_complete(std::function<void()> complete) {
  int id = next_++;
  complete_[id] = std::move(complete);
  return std::make_shared<TDelegatedDisposable>([this, id] { complete_.erase(id); });
}
void FakePageHost::stop() { busy_ = false; }
void FakePageHost::eval(const std::string &js,
                        std::function<void(kestrine::Result<std::string>)> done) {
  scripts.push_back(js);
  // The answer is posted instead of given at once, so `done` runs after `eval` has returned, when
  // the main thread queue is next run, for instance by `FakeIde::advance`. `evaluator` is read at
  // that moment, so a test may set it after the call. The page host must still exist then.
  corvane::threading::MainThread().post([this, js, done = std::move(done)] {
    // Without an evaluator, each script succeeds with the text "null".
    done(evaluator ? evaluator(js) : kestrine::Result<std::string>("null"));
  });
}
bool FakePageHost::exec(const std::string &command, const std::string &value) {
  commands.push_back(value.empty() ? command : command + " " + value);
  return true;
}
host::DisposableRef
FakePageHost::add_input_filter(std::function<bool(const host::PageInput &)> filter) {
  int id = next_++;
  filters_[id] = std::move(filter);
  return std::make_shared<TDelegatedDisposable>([this, id] { filters_.erase(id); });
}
void FakePageHost::complete_document() {
  // Cleared before the callbacks, so a callback that navigates again leaves the page busy for the
  // new load.
  busy_ = false;
  auto callbacks = complete_;
  for (auto &[id, callback] : callbacks)
    callback();
}
std::optional<std::string> FakePageHost::call_external(const std::string &method,
                                                       const std::string &json_args) {
  if (!external_)
    return std::nullopt;
  return external_->call(method, json_args);
}
// Offers the event to the filters until one returns true; those after it do not see the event. The
// result tells whether some filter took it.
bool FakePageHost::input(const host::PageInput &event) {
  auto filters = filters_;
  for (auto &[id, filter] : filters)
    if (filter(event))
      return true;
  return false;
}

// ---- The IDE ----

corvane::TDateTime FakeIde::StartTime() { return corvane::EncodeDateTime(2026, 12, 19, 9, 0, 0); }

// Installs this object as the process-wide main thread queue, clock and IDE services, so code that
// reaches these through the globals gets the fake. The extension is loaded separately, with these
// already in place.
FakeIde::FakeIde(std::vector<std::string> main_menu) : clock_(StartTime()) {
  for (auto &name : main_menu)
    menu_items.push_back(std::make_shared<host::MenuItem>(name, name));
  corvane::threading::SetMainThread(&main_);
  corvane::SetCurrentClock(&clock_);
  host::SetIdeServices(this);
}

FakeIde::~FakeIde() {
  // Must come first: the wizards' destructors may still call the IDE services, the clock and the
  // main thread, which are taken down below.
  unload_extension();
  for (auto &editor : editors_)
    editor->notify_destroyed();
  // Cleared only if the services are still this object, so another set installed in the meantime
  // stays in place.
  if (host::IdeServices() == this)
    host::SetIdeServices(nullptr);
  corvane::SetCurrentClock(nullptr);
  corvane::threading::SetMainThread(nullptr);
}

void FakeIde::check_main_thread(const char *what) const {
  if (!main_.is_current())
    throw corvane::EAssertionFailed(std::string(what) + " called off the main thread");
}

// Moves time forward by `ms` and fires due timers in order of their due time, setting the clock to
// each one's moment before its tick. With a repeating timer of 100 ms started at 0, advance(250)
// ticks at 100 and 200, ends at 250 and leaves the next tick due at 300.
void FakeIde::advance(uint32_t ms) {
  check_main_thread("advance");
  uint64_t end = now_ms_ + ms;
  for (;;) {
    // Runs before each search because posted work may start or dispose timers, which changes the
    // one that is due next.
    main_.run_pending();
    auto next = std::min_element(timers_.begin(), timers_.end(), [](const auto &a, const auto &b) {
      return a.second.due_ms < b.second.due_ms;
    });
    // A timer due exactly at `end` still fires; only later ones wait for another call.
    if (next == timers_.end() || next->second.due_ms > end)
      break;
    clock_.Advance(std::chrono::milliseconds(next->second.due_ms - now_ms_));
    now_ms_ = next->second.due_ms;
    // Copied out because the tick may dispose its own timer, or the entry may be erased below, and
    // the function must outlive both. The entry is also updated before the tick runs, so the tick
    // finds the timers in their new state.
    auto tick = next->second.tick;
    if (next->second.repeat)
      next->second.due_ms += std::max<uint32_t>(next->second.interval_ms, 1);
    else
      timers_.erase(next);
    tick();
  }
  clock_.Advance(std::chrono::milliseconds(end - now_ms_));
  now_ms_ = end;
  main_.run_pending();
}

host::DisposableRef FakeIde::start(uint32_t interval_ms, bool repeat, std::function<void()> tick) {
  check_main_thread("Timers.start");
  // `next_id_` is shared by the registries of this class, such as timers, notifiers, key bindings
  // and about entries, so a number in the event log belongs to one registration only.
  int id = next_id_++;
  timers_[id] = Timer{now_ms_ + interval_ms, interval_ms, repeat, std::move(tick)};
  events.push_back("timer+");
  return std::make_shared<TDelegatedDisposable>([this, id] {
    // A one-shot timer that has fired is already gone from the map, so disposing its handle then
    // logs no "timer-". That event therefore means a timer was stopped while still active.
    if (timers_.erase(id))
      events.push_back("timer-");
  });
}

kestrine::Result<void> FakeIde::open(std::string_view target) {
  check_main_thread("Shell.open");
  opened.emplace_back(target);
  return {};
}

kestrine::Result<void> FakeIde::spawn(const std::string &program,
                                      const std::vector<std::string> &args,
                                      const std::string &cwd) {
  check_main_thread("Shell.spawn");
  // The missing environment marks a plain `spawn`; `spawn_with_environment` stores its list even
  // when that is empty, so a test can tell the two apart.
  spawned.push_back({program, args, cwd, std::nullopt});
  return {};
}

kestrine::Result<void>
FakeIde::spawn_with_environment(const std::string &program, const std::vector<std::string> &args,
                                const std::string &cwd,
                                const std::vector<corvane::utils::TEnvironmentPair> &environment) {
  check_main_thread("Shell.spawn_with_environment");
  spawned.push_back({program, args, cwd, environment});
  return {};
}

std::vector<corvane::utils::TEnvironmentPair> FakeIde::block() const { return environment_block; }
std::string FakeIde::user_data_dir() const { return data_dir; }
std::string FakeIde::bin_folder() const { return bin; }
std::string FakeIde::program_version() const { return version; }
std::string FakeIde::base_key() const { return key; }
std::optional<std::string> FakeIde::install_language() const { return language; }
std::optional<std::string> FakeIde::app() const { return application; }

// Replaces the open group, if there is one, and sends events in a fixed order: closing of the old
// group, FileOpening, FileOpened, then a pair for each main source that is not open yet, and last
// ActiveProjectChanged. At FileOpening `project_group()` is still null; from FileOpened on it
// returns the new group.
void FakeIde::open_project_group(const ProjectGroupSpec &spec) {
  check_main_thread("open_project_group");
  close_project_group();
  auto group = std::make_unique<Group>();
  group->file = spec.file_name;
  group->active = spec.active_project;
  for (const auto &project : spec.projects)
    group->projects_.push_back(std::make_unique<FakeProject>(*this, project));
  notify_files(host::FileNotification::FileOpening, spec.file_name);
  group_ = std::move(group);
  notify_files(host::FileNotification::FileOpened, spec.file_name);
  for (const auto &project : spec.projects)
    if (!project.main_source.empty())
      open_file(project.main_source, project.main_source_text);
  if (group_->active_project())
    notify_files(host::FileNotification::ActiveProjectChanged,
                 group_->active_project()->file_name());
}

// Opens one project in a group of its own. The notifications carry the project's file name, not
// `group_file`, and no ActiveProjectChanged is sent.
void FakeIde::open_project(const ProjectSpec &spec, const std::string &group_file) {
  check_main_thread("open_project");
  close_project_group();
  notify_files(host::FileNotification::FileOpening, spec.file_name);
  auto group = std::make_unique<Group>();
  group->file = group_file;
  group->projects_.push_back(std::make_unique<FakeProject>(*this, spec));
  group_ = std::move(group);
  notify_files(host::FileNotification::FileOpened, spec.file_name);
  if (!spec.main_source.empty())
    open_file(spec.main_source, spec.main_source_text);
}

// Does nothing without an open group. The main source is not opened here, unlike when a whole
// group is opened.
void FakeIde::add_project(const ProjectSpec &spec) {
  check_main_thread("add_project");
  if (!group_)
    return;
  notify_files(host::FileNotification::FileOpening, spec.file_name);
  group_->projects_.push_back(std::make_unique<FakeProject>(*this, spec));
  notify_files(host::FileNotification::FileOpened, spec.file_name);
}

// Keeps `group_` set until the main sources are closed, so notifiers called on the way can still
// ask for the projects. Files that are not a project's main source stay open.
void FakeIde::close_project_group() {
  check_main_thread("close_project_group");
  if (!group_)
    return;
  notify_files(host::FileNotification::FileClosing, group_->file);
  for (auto &project : group_->projects_) {
    // Held as a string of its own because `close_file` destroys the editor the name comes from. It
    // is empty when the main source is no longer open, and the close is then skipped.
    std::string main =
        project->main_source_editor() ? project->main_source_editor()->file_name() : "";
    if (!main.empty())
      close_file(main);
  }
  group_.reset();
}

FakeSourceEditor *FakeIde::open_file(const std::string &file_name, std::string text,
                                     bool can_fold) {
  check_main_thread("open_file");
  // A file that is open already is returned as it is: `text` and `can_fold` are ignored, no
  // notification is sent and the top view does not change.
  if (FakeSourceEditor *existing = buffer(file_name))
    return existing;
  notify_files(host::FileNotification::FileOpening, file_name);
  editors_.push_back(std::make_unique<FakeSourceEditor>(*this, file_name, std::move(text)));
  FakeSourceEditor *editor = editors_.back().get();
  // The view is made and activated before FileOpened goes out, so a notifier for that event
  // already finds the file in the top view.
  set_top_view(&editor->add_view(can_fold));
  notify_files(host::FileNotification::FileOpened, file_name);
  return editor;
}

// Announces the closing while the editor still exists, then forgets the top view if it belongs to
// this file, and only then destroys the editor. An unknown name is ignored.
void FakeIde::close_file(const std::string &file_name) {
  check_main_thread("close_file");
  auto it = std::find_if(editors_.begin(), editors_.end(),
                         [&](const auto &e) { return e->file_name() == file_name; });
  if (it == editors_.end())
    return;
  notify_files(host::FileNotification::FileClosing, file_name);
  (*it)->notify_destroyed();
  for (auto *view : (*it)->views())
    if (view == top_view_)
      top_view_ = nullptr;
  editors_.erase(it);
  // Falls back to the editor opened last among those that remain. The pointer is set directly, so
  // `view_activated` is not sent for this switch.
  if (!top_view_ && !editors_.empty())
    top_view_ = &editors_.back()->view();
}

FakeSourceEditor *FakeIde::buffer(const std::string &file_name) {
  for (auto &e : editors_)
    if (e->file_name() == file_name)
      return e.get();
  return nullptr;
}

// Each call notifies, even if `view` is already on top. The pointer is set first, so a notifier
// that asks for `top_view` gets the new one.
void FakeIde::set_top_view(FakeEditView *view) {
  check_main_thread("set_top_view");
  top_view_ = view;
  auto notifiers = edit_notifiers_;
  for (auto &[index, n] : notifiers)
    n->view_activated(view);
}

void FakeIde::activate_project(size_t index) {
  check_main_thread("activate_project");
  // An index past the last project is ignored and the active project stays as it was.
  if (!group_ || index >= group_->projects_.size())
    return;
  group_->active = index;
  notify_files(host::FileNotification::ActiveProjectChanged, group_->projects_[index]->file_name());
}

void FakeIde::notify_files(host::FileNotification code, const std::string &file_name) {
  // Iterates over a copy, since a notifier may register or remove notifiers while handling the
  // event. One added during the round first hears of the next event.
  auto list = ide_notifier_list_.list;
  for (auto &[index, n] : list)
    n->file_notification(code, file_name);
}

host::ProjectGroup *FakeIde::project_group() {
  check_main_thread("ModuleServices.project_group");
  return group_.get();
}

std::vector<host::Module *> FakeIde::modules() {
  check_main_thread("ModuleServices.modules");
  std::vector<host::Module *> out;
  for (auto &e : editors_)
    out.push_back(e.get());
  return out;
}

host::Module *FakeIde::find_module(const std::string &file_name) {
  check_main_thread("ModuleServices.find_module");
  return buffer(file_name);
}

// Returns an open buffer if there is one, otherwise opens the text that the test put in
// `disk_files`, with the usual notifications and a new top view. Null when the file is in neither
// place.
host::Module *FakeIde::open_module(const std::string &file_name) {
  check_main_thread("ModuleServices.open_module");
  if (FakeSourceEditor *existing = buffer(file_name))
    return existing;
  auto file = disk_files.find(file_name);
  if (file == disk_files.end())
    return nullptr;
  return open_file(file_name, file->second);
}

std::vector<std::string> FakeIde::packages() const { return loaded_packages; }

host::EditView *FakeIde::top_view() {
  check_main_thread("EditorServices.top_view");
  return top_view_;
}

std::vector<host::SourceEditor *> FakeIde::buffers() {
  check_main_thread("EditorServices.buffers");
  std::vector<host::SourceEditor *> out;
  for (auto &e : editors_)
    out.push_back(e.get());
  return out;
}

int FakeIde::add_notifier(std::shared_ptr<host::EditServicesNotifier> notifier) {
  check_main_thread("EditorServices.add_notifier");
  int index = next_id_++;
  edit_notifiers_[index] = std::move(notifier);
  events.push_back("editnotifier+ " + std::to_string(index));
  return index;
}

void FakeIde::remove_notifier(int index) {
  check_main_thread("EditorServices.remove_notifier");
  if (edit_notifiers_.erase(index))
    events.push_back("editnotifier- " + std::to_string(index));
}

std::optional<int> FakeIde::right_margin(std::string_view options_name) const {
  check_main_thread("EditorServices.right_margin");
  auto it = right_margins.find(std::string(options_name));
  if (it == right_margins.end())
    return std::nullopt;
  return it->second;
}

int FakeIde::IdeNotifierList::add_notifier(std::shared_ptr<host::IdeNotifier> notifier) {
  ide.check_main_thread("IdeNotifiers.add_notifier");
  int index = ide.next_id_++;
  list[index] = std::move(notifier);
  ide.events.push_back("idenotifier+ " + std::to_string(index));
  return index;
}

void FakeIde::IdeNotifierList::remove_notifier(int index) {
  ide.check_main_thread("IdeNotifiers.remove_notifier");
  auto it = list.find(index);
  if (it == list.end())
    return;
  // Holds a reference so the notifier survives its removal from the map long enough to get
  // `destroyed`. It is erased before that call, so removing the same index again from within
  // `destroyed` finds nothing.
  auto notifier = it->second;
  list.erase(it);
  ide.events.push_back("idenotifier- " + std::to_string(index));
  notifier->destroyed();
}

std::vector<std::string> FakeIde::item_names() const {
  check_main_thread("MainMenu.item_names");
  std::vector<std::string> names;
  for (auto &item : menu_items)
    names.push_back(item->name);
  return names;
}

void FakeIde::insert(size_t index, std::shared_ptr<host::MenuItem> item) {
  check_main_thread("MainMenu.insert");
  // An index past the end appends. The event shows the corrected place: with 3 items, index 9 is
  // logged as "@3".
  index = std::min(index, menu_items.size());
  events.push_back("menu+ " + item->name + " @" + std::to_string(index));
  // Inserted items are top-level entries of the main menu, so they have no parent.
  item->parent = nullptr;
  menu_items.insert(menu_items.begin() + static_cast<ptrdiff_t>(index), std::move(item));
}

bool FakeIde::remove(const host::MenuItem *item) {
  check_main_thread("MainMenu.remove");
  auto it = std::find_if(menu_items.begin(), menu_items.end(),
                         [&](const auto &i) { return i.get() == item; });
  if (it == menu_items.end())
    return false;
  events.push_back("menu- " + (*it)->name);
  menu_items.erase(it);
  return true;
}

bool FakeIde::contains(const host::MenuItem *item) const {
  return std::any_of(menu_items.begin(), menu_items.end(),
                     [&](const auto &i) { return i.get() == item; });
}

int FakeIde::add_action_list(std::shared_ptr<host::ActionList> list, const std::string &category) {
  check_main_thread("CommandSearch.add_action_list");
  int index = next_id_++;
  action_lists_[index] = {std::move(list), category};
  events.push_back("insight+ " + std::to_string(index));
  return index;
}

void FakeIde::remove_action_list(int index) {
  check_main_thread("CommandSearch.remove_action_list");
  if (action_lists_.erase(index))
    events.push_back("insight- " + std::to_string(index));
}

int FakeIde::add_binding(std::shared_ptr<host::KeyboardBinding> binding) {
  check_main_thread("Keyboard.add_binding");
  // Passed to the binding so that it can hand over its keys. They are collected in a local entry,
  // which is stored only after `bind_keyboard` returns: if a refused key throws out of that call,
  // nothing is registered and no event is logged.
  struct Services final : host::KeyBindingServices {
    Services(FakeIde &ide, KeyboardEntry &entry) : ide(ide), entry(entry) {}
    void add_key_binding(host::ShortCut key, host::KeyHandler handler) override {
      ide.check_main_thread("KeyBindingServices.add_key_binding");
      if (ide.refused_keys.count(key))
        throw corvane::EInvalidOpException("The key is bound already");
      entry.keys.emplace_back(key, std::move(handler));
    }
    FakeIde &ide;
    KeyboardEntry &entry;
  };
  KeyboardEntry entry{binding, {}};
  Services services(*this, entry);
  binding->bind_keyboard(services);
  int index = next_id_++;
  key_bindings_[index] = std::move(entry);
  events.push_back("keys+ " + binding->name());
  return index;
}

void FakeIde::remove_binding(int index) {
  check_main_thread("Keyboard.remove_binding");
  if (key_bindings_.erase(index))
    events.push_back("keys- " + std::to_string(index));
}

// An empty string means that the test gave no name for the key.
std::string FakeIde::key_name(uint8_t virtual_key) const {
  auto it = key_names.find(virtual_key);
  return it == key_names.end() ? std::string() : it->second;
}

// Several bindings may hold the same key. Their handlers run one after another until one returns
// Handled; the result is false when none does or when the key is not bound.
bool FakeIde::press_key(host::ShortCut key) {
  check_main_thread("press_key");
  // A handler may rebind the keyboard, so the handlers are taken before any runs.
  std::vector<host::KeyHandler> handlers;
  for (auto &[index, entry] : key_bindings_)
    for (auto &[bound, handler] : entry.keys)
      if (bound == key)
        handlers.push_back(handler);
  for (auto &handler : handlers)
    if (handler(key) == host::KeyBindingResult::Handled)
      return true;
  return false;
}

std::vector<FakeIde::BoundKeyboard> FakeIde::keyboard_bindings() const {
  std::vector<BoundKeyboard> out;
  for (const auto &[index, entry] : key_bindings_) {
    BoundKeyboard bound{
        entry.binding->name(), entry.binding->display_name(), entry.binding->binding_type(), {}};
    for (const auto &key : entry.keys)
      bound.keys.push_back(key.first);
    out.push_back(std::move(bound));
  }
  return out;
}

host::DisposableRef FakeIde::register_dockable(const std::string &name,
                                               std::function<void()> create) {
  check_main_thread("Desktop.register_dockable");
  dockables_[name] = std::move(create);
  events.push_back("dockable+ " + name);
  return std::make_shared<TDelegatedDisposable>([this, name] {
    if (dockables_.erase(name))
      events.push_back("dockable- " + name);
  });
}

std::optional<std::string> FakeIde::value(const std::string &name, const std::string &key) const {
  auto form = desktop_values.find(name);
  if (form == desktop_values.end())
    return std::nullopt;
  auto it = form->second.find(key);
  if (it == form->second.end())
    return std::nullopt;
  return it->second;
}

void FakeIde::set_value(const std::string &name, const std::string &key, const std::string &value) {
  check_main_thread("Desktop.set_value");
  desktop_values[name][key] = value;
}

void FakeIde::register_addin_options(std::shared_ptr<host::AddInOptions> options) {
  check_main_thread("OptionsDialog.register_addin_options");
  // The caption is read before the pointer is moved into the list.
  events.push_back("options+ " + options->caption());
  options_pages_.push_back(std::move(options));
}

void FakeIde::unregister_addin_options(const host::AddInOptions *options) {
  check_main_thread("OptionsDialog.unregister_addin_options");
  auto it = std::find_if(options_pages_.begin(), options_pages_.end(),
                         [&](const auto &o) { return o.get() == options; });
  if (it == options_pages_.end())
    return;
  events.push_back("options- " + (*it)->caption());
  options_pages_.erase(it);
}

void FakeIde::open_at(const std::string &caption) {
  check_main_thread("OptionsDialog.open_at");
  open_options_page_ = caption;
}

host::AddInOptions *FakeIde::options_page(const std::string &caption) const {
  for (auto &o : options_pages_)
    if (o->caption() == caption)
      return o.get();
  return nullptr;
}

// Plays a whole visit to an options page: create the frame, hand it to the page, validate, close.
// Validation runs even for a cancelled dialog, and the page is told that it was accepted only if
// `accept` is true and the contents are valid. The result is the validation alone, so with accept
// false and valid contents the page gets false and the caller gets true.
bool FakeIde::show_options_page(const std::string &caption, bool accept) {
  check_main_thread("show_options_page");
  host::AddInOptions *page = options_page(caption);
  if (!page)
    return false;
  // Owned here until the method returns, so the page can still read the frame's controls in
  // `dialog_closed`.
  std::unique_ptr<host::OptionsFrame> frame = page->frame_factory()();
  page->frame_created(frame.get());
  last_help_context = page->help_context();
  bool valid = page->validate_contents();
  page->dialog_closed(accept && valid);
  return valid;
}

void FakeIde::add_group(const std::string &group) {
  check_main_thread("MessageView.add_group");
  // Creates an empty group if there is none; an existing group keeps its contents.
  message_groups[group];
}
void FakeIde::clear_group(const std::string &group) {
  check_main_thread("MessageView.clear_group");
  // Replaces the whole entry, so the `shown` mark is reset along with titles and messages. An
  // unknown group is created.
  message_groups[group] = {};
}
void FakeIde::show_group(const std::string &group) {
  check_main_thread("MessageView.show_group");
  message_groups[group].shown = true;
}
void FakeIde::add_title(const std::string &group, const std::string &title) {
  check_main_thread("MessageView.add_title");
  message_groups[group].titles.push_back(title);
}
void FakeIde::add_message(const std::string &group, host::Message message) {
  check_main_thread("MessageView.add_message");
  message_groups[group].messages.push_back(std::move(message));
}

void FakeIde::add_plugin_bitmap(const std::string &title, const host::GraphicArray &) {
  check_main_thread("SplashScreen.add_plugin_bitmap");
  splash_titles.push_back(title);
}

int FakeIde::add_plugin_info(const std::string &title, const std::string &description,
                             const host::GraphicArray &) {
  check_main_thread("AboutBox.add_plugin_info");
  int index = next_id_++;
  about_entries[index] = {title, description};
  events.push_back("about+ " + std::to_string(index));
  return index;
}

void FakeIde::remove_plugin_info(int index) {
  check_main_thread("AboutBox.remove_plugin_info");
  if (about_entries.erase(index))
    events.push_back("about- " + std::to_string(index));
}

bool FakeIde::enabled() const { return theming_enabled; }
std::string FakeIde::active_theme() const { return theme; }
host::DisposableRef FakeIde::on_theme_changed(std::function<void()> changed) {
  check_main_thread("Theming.on_theme_changed");
  int id = next_id_++;
  theme_listeners_[id] = std::move(changed);
  return std::make_shared<TDelegatedDisposable>([this, id] { theme_listeners_.erase(id); });
}

// Sets the name and colour before the listeners run, so they read the new theme.
void FakeIde::change_theme(std::string name, host::Rgb window_color) {
  theme = std::move(name);
  window = window_color;
  auto listeners = theme_listeners_;
  for (auto &[id, listener] : listeners)
    if (theme_listeners_.count(id))
      listener();
}

std::optional<host::Graphic> FakeIde::file_type_icon(std::string_view extension) const {
  auto it = file_type_icons.find(std::string(extension));
  return it == file_type_icons.end() ? std::nullopt : std::optional(it->second);
}

std::optional<host::Graphic> FakeIde::ide_image(std::string_view name) const {
  auto it = ide_images.find(std::string(name));
  return it == ide_images.end() ? std::nullopt : std::optional(it->second);
}

int FakeIde::add_image(const std::string &name, const host::Graphic &) {
  check_main_thread("Images.add_image");
  image_names.push_back(name);
  // The index is the place in `image_names`, starting at 0, so the third image gets 2. Adding a
  // name again gives a new index.
  return static_cast<int>(image_names.size()) - 1;
}

void FakeIde::show_message(std::string_view text) {
  check_main_thread("Dialogs.show_message");
  dialog_texts.emplace_back(text);
}
void FakeIde::show_error(std::string_view text) {
  check_main_thread("Dialogs.show_error");
  dialog_texts.emplace_back(text);
}
bool FakeIde::confirm(std::string_view text) {
  check_main_thread("Dialogs.confirm");
  dialog_texts.emplace_back(text);
  return confirm_answer;
}

void FakeIde::handle_exception(const std::exception_ptr &error) {
  exceptions.push_back(corvane::ExceptionText(error));
}

namespace {
// The wizard list of the IDE whose extension is being initialised.
std::vector<std::unique_ptr<host::Wizard>> *g_wizards = nullptr;

// Takes ownership of the wizard when it returns true. Outside `load_extension` no list is set, so
// it returns false and the wizard stays with the caller.
bool RegisterWizard(host::Wizard *wizard) {
  if (!g_wizards)
    return false;
  g_wizards->emplace_back(wizard);
  return true;
}
} // namespace

// Loads one extension at a time and calls its entry point with this IDE. An error means that the
// library could not be loaded or has no entry point; otherwise the value is what the entry point
// itself returned.
kestrine::Result<bool> FakeIde::load_extension(const std::string &path) {
  check_main_thread("load_extension");
  if (library_)
    return std::unexpected(kestrine::Error("an extension is loaded already"));
  // RTLD_NOW resolves the library's functions at once, so a missing one shows up here as a load
  // error and not later, in the middle of a test. RTLD_LOCAL keeps its symbols from being used by
  // libraries loaded afterwards.
  void *library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library)
    return std::unexpected(kestrine::Error::format("Cannot load {}: {}", path, dlerror()));
  auto *init =
      reinterpret_cast<host::InitWizardFunction *>(dlsym(library, host::kInitWizardSymbol));
  if (!init) {
    dlclose(library);
    return std::unexpected(
        kestrine::Error::format("{} has no entry point {}", path, host::kInitWizardSymbol));
  }
  library_ = library;
  // Set only around the entry point, because `RegisterWizard` is a plain function and has no other
  // way to reach this object's list.
  g_wizards = &wizards_;
  host::WizardTerminateProc terminate = nullptr;
  bool ok = init(this, &RegisterWizard, &terminate);
  g_wizards = nullptr;
  return ok;
}

void FakeIde::unload_extension() {
  // Destroys the wizards one by one, the last registered first. This has to happen before
  // `dlclose`, because the code of their destructors lives in the library.
  while (!wizards_.empty())
    wizards_.pop_back();
  if (library_) {
    dlclose(library_);
    // Allows another `load_extension` and makes a second unload do nothing, as in the destructor
    // after an explicit call.
    library_ = nullptr;
  }
}

} // namespace fennick::testing
