// A presenter on the fake IDE with a fake page host, a recording view and a fake provider.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "corvane/threading/main_thread.h"
#include "corvane/threading/thread_registry.h"
#include "fake_doc_provider.h"
#include "fennick/testing/fake_ide.h"
#include "language_server_protocol/uri.h"
#include "quillstone/doc_editor_presenter.h"

namespace quillstone::editor::testing {

class TRecordingView final : public IDocEditorView {
public:
  void RefreshMode() override { ++refreshes; }
  void QueueNavigation() override { ++navigations; }
  int refreshes = 0, navigations = 0;
};

inline TDocElementInfo Element(const std::string &id, std::optional<int64_t> version = 7,
                               const std::string &file = "/p/Unit1.pas") {
  TDocElementInfo element;
  element.TextDocument.Uri = language_server_protocol::FilePathToUri(file);
  element.TextDocument.Version = version;
  element.ElementId = id;
  element.Location.Uri = element.TextDocument.Uri;
  return element;
}

inline std::string ReadFile(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class PageFixture : public ::testing::Test {
protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("qs-doceditor-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    presenter =
        std::make_unique<TDocEditorPresenter>(QS_CONFIGURATIONS_XML, (dir / "Start.html").string());
    presenter->SetView(&view, &page);
    presenter->SetDocProvider(provider);
    page.evaluator = [this](const std::string &js) -> kestrine::Result<std::string> {
      if (js.find("outerHTML") != std::string::npos && js.find("data-id") == std::string::npos)
        return nlohmann_string(page_html);
      for (auto &[id, html] : member_html)
        if (Lower(js).find("\"" + Lower(id) + "\"") != std::string::npos)
          return nlohmann_string(html);
      return std::string("null");
    };
  }
  void TearDown() override {
    // Loads still answering hand their completion to the main thread.
    ide.queued_main_thread().wait_until([] { return false; }, 50);
    presenter.reset();
    // A task's thread still ending wakes the main thread: it must be gone before the IDE
    // and its main thread are.
    EXPECT_TRUE(
        corvane::threading::ThreadRegistry::Instance().JoinAll(std::chrono::seconds(10)).empty());
    std::filesystem::remove_all(dir);
  }
  static std::string Lower(std::string text) {
    for (char &c : text)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  }
  static std::string nlohmann_string(const std::string &text) {
    std::string out = "\"";
    for (char c : text)
      out += c == '"' ? std::string("\\\"") : std::string(1, c);
    return out + "\"";
  }
  /// Serves the main thread until the browser navigated `count` times in all.
  /// The presenter sends a load once the one before it has answered.
  bool WaitLoads(size_t count) {
    return ide.queued_main_thread().wait_until([&] { return provider->loads.size() >= count; },
                                               5000);
  }
  bool WaitNavigations(size_t count) {
    return ide.queued_main_thread().wait_until([&] { return page.navigations.size() >= count; },
                                               5000);
  }
  /// The page written for the element has been shown and has loaded.
  void ShowPage(size_t count) {
    ASSERT_TRUE(WaitNavigations(count));
    page.complete_document();
  }
  /// In design mode with `element`'s page shown.
  void ShowInDesign(const TDocElementInfo &element) {
    if (!presenter->IsDesignMode()) {
      presenter->SetMode(TDocEditorMode::Design); // about:blank without an element
      page.complete_document();
    }
    presenter->SetActiveElement(element);
    ShowPage(page.navigations.size() + 1);
  }

  fennick::testing::FakeIde ide;
  fennick::testing::FakePageHost page;
  TRecordingView view;
  std::shared_ptr<TFakeDocProvider> provider = std::make_shared<TFakeDocProvider>();
  std::filesystem::path dir;
  std::unique_ptr<TDocEditorPresenter> presenter;
  std::string page_html = "<html><body>page</body></html>";
  std::map<std::string, std::string> member_html;
};

} // namespace quillstone::editor::testing
