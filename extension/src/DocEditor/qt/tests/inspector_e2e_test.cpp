// The inspector over the real server: the fake IDE with the sample group or Spring4D
// open, the caret moved in an editor, the page shown in the inspector window, and the
// user's keys, clicks and menus on it, up to the `///` comment in the buffer.
#include <algorithm>
#include <chrono>

#include <QApplication>
#include <QClipboard>
#include <QTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include "fennick/active_editor_provider.h"
#include "fennick/key_binding.h"
#include "fennick/theming.h"
#include "language_server_protocol/uri.h"
#include "page_session.h"
#include "corvane/log/log.h"
#include "quillstone/doc_inspector_command.h"
#include "quillstone/doc_inspector_controller.h"
#include "support/log.h"
#include "quillstone/documentation_inspector_host_form.h"
#include "quillstone/qt_inspector.h"
#include "quillstone/views/hyperlink_form.h"
#include "quillstone/views/structure_forms.h"

namespace quillstone::editor::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kSample = QS_SAMPLE_DIR;
const fs::path kShapes = kSample / "Source" / "Acme.Geometry.Shapes.pas";
// Without "..": the IDE names its files by their canonical paths, as the server does.
const fs::path kSpring = fs::weakly_canonical(fs::path(QS_CORPUS_DIR) / "spring4d");
const fs::path kConverters = kSpring / "Source" / "Base" / "Spring.ValueConverters.pas";
// The server titles an overloaded routine's page with its parameter types.
const QString kConvertToTitle =
    QStringLiteral("IValueConverter.ConvertTo(TValue, PTypeInfo) Method");

// The range at the end of the summary's content.
const QString kSummaryEnd = QStringLiteral(
    "(function(){var e=document.getElementById('summaryContent');var r=document.createRange();"
    "r.selectNodeContents(e);r.collapse(false);return r;})()");

// The inspector window on a session, following the caret of its editors.
class TInspector {
public:
  TInspector(TServerSession &session, const fs::path &dir, bool design_first) : session_(session) {
    host = std::make_unique<TfrmDocumentationViewHost>(QS_CONFIGURATIONS_XML,
                                                       (dir / "Start.html").string());
    Presenter().SetSwitchToDesignOnReload(design_first);
    Presenter().SetDocProvider(session.Docs());
    QObject::connect(&Browser(), &TDocEditorControl::PageLoaded, [this] { ++loads; });
    controller = std::make_unique<TDocInspectorController>(
        &Presenter(), fennick::editor::TActiveEditorProvider::Create());
    host->resize(820, 600);
    host->ShowForm();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    EXPECT_TRUE(QTest::qWaitForWindowActive(host.get()));
    controller->SetEnabled(true);
    session.Ide().advance(20);
  }
  ~TInspector() {
    controller.reset();
    host.reset();
  }
  TDocEditorPresenter &Presenter() { return host->Presenter(); }
  TDocumentationEditorFrame &Frame() { return host->Frame(); }
  TDocEditorControl &Browser() { return Frame().Browser(); }
  TQtPageHost &Page() { return Frame().Page(); }
  QVariant Js(const QString &script) { return Eval(Browser(), script); }
  /// Waits for a shown page titled `title`.
  bool WaitTitle(const QString &title) {
    bool shown =
        WaitFor([&] { return Presenter().DocumentLoaded() && Browser().title() == title; });
    if (!shown)
      ADD_FAILURE() << "shown: " << Browser().title().toStdString();
    return shown;
  }
  /// Runs an action's keys in the page; `then_rest` lets the fake clock pass the caret's
  /// rest afterwards (the clock otherwise stands, and with it the save after edits).
  void Keys(const QKeySequence &keys, bool then_rest = false) {
    Press(Browser(), keys);
    if (then_rest)
      session_.Ide().advance(150);
  }
  bool SummaryEditable() {
    return Js("(function(){var e=document.getElementById('summaryContent');"
              "return !!e && e.isContentEditable;})()")
        .toBool();
  }

  std::unique_ptr<TfrmDocumentationViewHost> host;
  std::unique_ptr<TDocInspectorController> controller;
  int loads = 0;

private:
  TServerSession &session_;
};

std::string Lines(const std::string &text, const std::string &containing) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (line.find(containing) != std::string::npos)
      out += line + "\n";
    if (end == std::string::npos)
      break;
    at = end + 1;
  }
  return out;
}

// Every line break of `text` is CR LF.
bool OnlyCrLf(const std::string &text) {
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
      return false;
  return true;
}

class SampleInspector : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    session = new TServerSession(kSample / "Sample.groupproj", {kShapes});
  }
  static void TearDownTestSuite() {
    delete session;
    session = nullptr;
  }
  SampleInspector()
      : dir(WorkFolder(::testing::UnitTest::GetInstance()->current_test_info()->name())) {}
  ~SampleInspector() override {
    {
      std::error_code ignored;
      fs::remove_all(dir, ignored);
    }
  }

  static TServerSession *session;
  fs::path dir;
};
TServerSession *SampleInspector::session = nullptr;

TEST_F(SampleInspector, TheDrawPageSavedWithCtrlSKeepsCrLfAndOneUndoRestoresIt) {
  auto &buffer = session->Buffer(kShapes);
  const std::string before = buffer.text();
  ASSERT_TRUE(OnlyCrLf(before));
  TInspector inspector(*session, dir, /*design_first=*/true);
  session->MoveCaret(kShapes, 151, 15);
  ASSERT_TRUE(inspector.WaitTitle("TShape.Draw Method"));
  EXPECT_TRUE(inspector.Presenter().IsDesignMode());
  ASSERT_TRUE(WaitFor([&] { return inspector.SummaryEditable(); }));

  Select(inspector.Page(), kSummaryEnd);
  Type(inspector.Browser(), " Fast.");
  ASSERT_TRUE(WaitFor([&] { return inspector.Presenter().IsModified(); }));
  size_t undos = buffer.undo_count();
  inspector.Keys(QKeySequence(Qt::CTRL | Qt::Key_S));
  ASSERT_TRUE(WaitFor([&] { return buffer.text() != before; }));
  const std::string saved = buffer.text();
  EXPECT_EQ(Lines(saved, "Fast."),
            "    /// <summary>Writes a text picture of the shape. Fast.</summary>\r\n");
  EXPECT_TRUE(OnlyCrLf(saved));
  EXPECT_EQ(buffer.undo_count(), undos + 1);
  EXPECT_FALSE(inspector.Presenter().IsModified());
  ASSERT_TRUE(buffer.undo());
  EXPECT_EQ(buffer.text(), before);
}

TEST_F(SampleInspector, TheToolbarsKeysAndClicksEditTheDrawPage) {
  // The modal hyperlink dialog leaves the inspector, which saves its edits then: the
  // buffer is given back its text at the end, for the tests after this one.
  auto &buffer = session->Buffer(kShapes);
  const std::string before = buffer.text();
  struct Restore {
    fennick::testing::FakeSourceEditor &buffer;
    const std::string &text;
    ~Restore() {
      while (buffer.text() != text && buffer.undo()) {
      }
    }
  } restore{buffer, before};
  TInspector inspector(*session, dir, /*design_first=*/true);
  session->MoveCaret(kShapes, 151, 15);
  ASSERT_TRUE(inspector.WaitTitle("TShape.Draw Method"));
  ASSERT_TRUE(WaitFor([&] { return inspector.SummaryEditable(); }));
  TQtPageHost &page = inspector.Page();
  const QString summary = QStringLiteral("document.getElementById('summaryContent')");

  // Ctrl+V pastes the clipboard's text as text: markup in it stays letters.
  QGuiApplication::clipboard()->setText(QStringLiteral("<b>x</b>"));
  Select(page, kSummaryEnd);
  inspector.Keys(QKeySequence(Qt::CTRL | Qt::Key_V));
  ASSERT_TRUE(WaitFor(
      [&] { return inspector.Js(summary + ".textContent").toString().endsWith("<b>x</b>"); }));
  EXPECT_EQ(inspector.Js(summary + ".getElementsByTagName('b').length").toInt(), 0);
  // Pasted once: the page never got the keys for a paste of its own.
  EXPECT_EQ(inspector.Js(summary + ".textContent").toString().count("<b>x</b>"), 1);
  EXPECT_TRUE(WaitFor([&] { return inspector.Presenter().IsModified(); }));

  // Shift+Ctrl+C makes the selected text inline code, its angle brackets kept as text.
  Type(inspector.Browser(), " TList<T>");
  Select(page, "(function(){var e=" + summary +
                   ";var t=e.lastChild;while(t&&t.nodeType!==3)t=t.lastChild;"
                   "var "
                   "r=document.createRange();r.setStart(t,t.data.length-8);r.setEnd(t,t.data."
                   "length);return r;})()");
  EXPECT_EQ(page.selection().text, "TList<T>");
  inspector.Keys(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
  ASSERT_TRUE(WaitFor([&] {
    return inspector
               .Js(summary + ".querySelector('code.inline') ? " + summary +
                   ".querySelector('code.inline').textContent : ''")
               .toString() == "TList<T>";
  }));

  // Enter inside a code snippet breaks the line; the snippet stays one block.
  Select(page, kSummaryEnd);
  ASSERT_TRUE(inspector.Frame().Action("actInsertCode")->isEnabled())
      << page.State().kind << " " << page.State().editable;
  inspector.Frame().Action("actInsertCode")->trigger();
  const QString snippets = QStringLiteral("document.querySelectorAll('pre.codeSnippetCode')");
  ASSERT_TRUE(WaitFor([&] { return inspector.Js(snippets + ".length").toInt() == 1; }, 3000))
      << inspector.Js(summary + ".outerHTML").toString().toStdString();
  Select(page, "(function(){var t=" + snippets +
                   "[0].firstChild;var r=document.createRange();"
                   "r.setStart(t,2);return r;})()");
  EXPECT_TRUE(page.State().in_code_snippet);
  Press(inspector.Browser(), QKeySequence(Qt::Key_Return));
  // The page's own Enter would split the snippet in two.
  EXPECT_TRUE(WaitFor([&] {
    QString html = inspector.Js(snippets + "[0].innerHTML").toString();
    return html.contains("<br>") || html.contains("\n");
  })) << inspector.Js(snippets + "[0].outerHTML").toString().toStdString();
  EXPECT_EQ(inspector.Js(snippets + ".length").toInt(), 1);

  // A warning from the note menu; Delete on the selected box removes it, one undo brings
  // it back.
  Select(page, kSummaryEnd);
  QAction *warning = inspector.Frame().NoteMenu().findChild<QAction *>("miWarning");
  ASSERT_NE(warning, nullptr);
  inspector.Frame().UpdateActions();
  warning->trigger();
  const QString notes =
      QStringLiteral("document.querySelectorAll('div.note[data-type=warning]').length");
  ASSERT_TRUE(WaitFor([&] { return inspector.Js(notes).toInt() == 1; }));
  EXPECT_EQ(
      inspector.Js("document.querySelector('div.note .noteTitle').textContent.trim()").toString(),
      "Warning");
  Select(page,
         "(function(){var "
         "r=document.createRange();r.selectNode(document.querySelector('div.note'));return r;})()");
  EXPECT_EQ(page.State().kind, "Control");
  EXPECT_TRUE(page.State().has_block);
  inspector.Keys(QKeySequence(Qt::Key_Delete));
  ASSERT_TRUE(WaitFor([&] { return inspector.Js(notes).toInt() == 0; }));
  ASSERT_TRUE(WaitFor([&] { return inspector.Frame().Action("actUndo")->isEnabled(); }));
  inspector.Keys(QKeySequence(Qt::CTRL | Qt::Key_Z));
  EXPECT_TRUE(WaitFor([&] { return inspector.Js(notes).toInt() == 1; }));

  // After the page's own word selection of a double click: on a link, the link's whole
  // text; on a word, the word without the blank after it. (The page's word selection is
  // Chromium's; the double click is given as the page sees it.)
  Select(page, kSummaryEnd);
  inspector.Frame().Commands().InsertHtml(" <a class=\"seehref\" href=\"#\">two words</a> after");
  ASSERT_TRUE(WaitFor(
      [&] { return inspector.Js("document.querySelector('a.seehref') !== null").toBool(); }));
  struct DoubleClickCase {
    const char *what;
    QString word; ///< a script whose value is the range the page selected
    const char *selected;
  } double_clicks[] = {
      {"a word in a link",
       "(function(){var t=document.querySelector('a.seehref').firstChild;var "
       "r=document.createRange();"
       "r.setStart(t,0);r.setEnd(t,4);return r;})()",
       "two words"},
      {"a word and its blank",
       "(function(){var t=" + summary +
           ".firstChild;var r=document.createRange();"
           "r.setStart(t,0);r.setEnd(t,7);return r;})()",
       "Writes"},
  };
  for (const DoubleClickCase &c : double_clicks) {
    SCOPED_TRACE(c.what);
    Select(page, c.word);
    inspector.Js("(function(){var r=getSelection().getRangeAt(0).getBoundingClientRect();"
                 "var x=r.left+4,y=r.top+r.height/2;"
                 "document.elementFromPoint(x,y).dispatchEvent(new MouseEvent('dblclick',"
                 "{bubbles:true,detail:2,clientX:x,clientY:y}));return 1;})()");
    EXPECT_EQ(inspector.Js("getSelection().toString()").toString(), c.selected);
  }

  // Ctrl+K with the extension's hyperlink form: it opens on the selected word as a
  // reference, its structure view prepared; OK with another reference links that one.
  int prepared = 0;
  inspector.Frame().SetOnPrepareHyperlinkForm(
      [&](quillstone::views::TfrmStructureView &) { ++prepared; });
  Select(page, "(function(){var t=" + summary +
                   ".firstChild;var r=document.createRange();"
                   "r.setStart(t,2);r.setEnd(t,6);return r;})()");
  QString opened_with;
  // The user, once the dialog is up (it gives up after a while, cancelling).
  QTimer user;
  int ticks = 0;
  QObject::connect(&user, &QTimer::timeout, [&] {
    auto *form =
        qobject_cast<quillstone::views::TfrmHyperlink *>(QApplication::activeModalWidget());
    if (!form) {
      if (++ticks > 200)
        user.stop();
      return;
    }
    user.stop();
    opened_with = form->Reference();
    form->SetReference("Acme.Geometry.Shapes.TCircle");
    form->btnOK->click();
  });
  user.start(25);
  inspector.Keys(QKeySequence(Qt::CTRL | Qt::Key_K));
  user.stop();
  EXPECT_EQ(prepared, 1);
  EXPECT_EQ(opened_with, "ites");
  EXPECT_TRUE(WaitFor([&] {
    return inspector
        .Js(summary +
            ".querySelector('a.seecref[title=\"Acme.Geometry.Shapes.TCircle\"]') !== null")
        .toBool();
  }));

  inspector.host->activateWindow(); // the closed dialog handed the activation elsewhere
  ASSERT_TRUE(QTest::qWaitForWindowActive(inspector.host.get()));

  // Ctrl+K on a selected word: the dialog starts on a reference to it, and the link replaces
  // the word; the next dialog offers that reference again.
  struct TDialog final : IHyperlinkDialog {
    int *shown;
    std::string *offered;
    explicit TDialog(int *s, std::string *o) : shown(s), offered(o) {}
    void HideDisplayName() override {}
    void HideLangwordKind() override {}
    void HideUriKind() override {}
    void SetLinkKind(TLinkKind k) override { kind = k; }
    TLinkKind LinkKind() const override { return kind; }
    void SetReference(const std::string &r) override { reference = r; }
    std::string Reference() const override { return reference; }
    void SetDisplayName(const std::string &n) override { name = n; }
    std::string DisplayName() const override { return name; }
    void SetAddress(const std::string &) override {}
    void SelectLangword(const std::string &) override {}
    std::string Target() const override { return reference; }
    bool ShowModal() override {
      ++*shown;
      *offered = reference;
      reference = "Acme.Geometry.Shapes.TShape";
      name.clear();
      return true;
    }
    TLinkKind kind = TLinkKind::Uri;
    std::string reference, name;
  };
  int dialogs = 0;
  std::string offered;
  inspector.Frame().SetHyperlinkDialog(
      [&] { return std::make_unique<TDialog>(&dialogs, &offered); });
  Select(page, "(function(){var t=" + summary +
                   ".firstChild;var r=document.createRange();"
                   "r.setStart(t,0);r.setEnd(t,2);return r;})()");
  EXPECT_EQ(page.selection().text, "Wr");
  inspector.Keys(QKeySequence(Qt::CTRL | Qt::Key_K));
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(offered, "Wr");
  ASSERT_TRUE(WaitFor([&] {
    return inspector
               .Js(summary + ".querySelector('a.seecref') ? " + summary +
                   ".querySelector('a.seecref').title : ''")
               .toString() == "Acme.Geometry.Shapes.TShape";
  }));
  EXPECT_EQ(inspector.Js(summary + ".querySelector('a.seecref').textContent").toString(),
            "Acme.Geometry.Shapes.TShape");
  Select(page, kSummaryEnd);
  inspector.Keys(QKeySequence(Qt::CTRL | Qt::Key_K));
  EXPECT_EQ(dialogs, 2);
  EXPECT_EQ(offered, "Acme.Geometry.Shapes.TShape");

  // A right click shows our menu; in design mode without a selection: the editing items,
  // Undo and Redo, and no Back or Forward.
  Select(page, kSummaryEnd);
  QWidget *proxy = inspector.Browser().focusProxy();
  QMenu &menu = inspector.Frame().PageMenu();
  QTest::mouseClick(proxy, Qt::RightButton, {}, QPoint(40, 40));
  ASSERT_TRUE(WaitFor([&] { return menu.isVisible(); }, 5000));
  auto shown = [&](const char *name) { return menu.findChild<QAction *>(name)->isVisible(); };
  EXPECT_FALSE(shown("miGoBack"));
  EXPECT_TRUE(shown("miUndo"));
  EXPECT_TRUE(shown("miPaste"));
  EXPECT_TRUE(shown("miGoToDeclaration"));
  menu.close();

  // F5 loads the page again; a middle click switches to preview and back.
  inspector.Presenter().DiscardChanges();
  int loads = inspector.loads;
  inspector.Keys(QKeySequence(Qt::Key_F5));
  ASSERT_TRUE(
      WaitFor([&] { return inspector.loads > loads && inspector.Presenter().DocumentLoaded(); }));
  EXPECT_EQ(inspector.Browser().title(), "TShape.Draw Method");
  QTest::mouseClick(proxy, Qt::MiddleButton, {}, QPoint(60, 60));
  ASSERT_TRUE(WaitFor([&] { return !inspector.Presenter().IsDesignMode(); }));
  EXPECT_EQ(inspector.Frame().ModeTabs().currentIndex(), 0);
  ASSERT_TRUE(WaitFor(
      [&] { return inspector.Presenter().DocumentLoaded() && !inspector.SummaryEditable(); }));
  Screenshot(*inspector.host, "sample-preview");
  QTest::mouseClick(inspector.Browser().focusProxy(), Qt::MiddleButton, {}, QPoint(60, 60));
  ASSERT_TRUE(WaitFor([&] { return inspector.Presenter().IsDesignMode(); }));
  EXPECT_EQ(inspector.Frame().ModeTabs().currentIndex(), 1);
  EXPECT_TRUE(WaitFor(
      [&] { return inspector.Presenter().DocumentLoaded() && inspector.SummaryEditable(); }));
  Screenshot(*inspector.host, "sample-design");
}

// The command as the extension's menu runs it, beside a code editor window: the window
// made on first use, the caret followed while the code editor is in front and not while
// the inspector is, the inspector's keys back to the code editor, and the desktop's
// values of the window.
TEST_F(SampleInspector, TheInspectorCommandFollowsTheCaretOnlyWhileTheCodeEditorIsInFront) {
  auto sink = std::make_shared<kestrine::TestLogSink>();
  kestrine::set_log_sink(sink);
  corvane::log::SetLogLevel(corvane::log::TLogLevel::Trace);
  struct Restore {
    ~Restore() {
      kestrine::set_log_sink(nullptr);
      corvane::log::SetLogLevel(corvane::log::TLogLevel::Info);
    }
  } restore;
  QWidget code_editor;
  code_editor.setWindowTitle("Code Editor");
  code_editor.resize(300, 200);
  code_editor.show();
  code_editor.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&code_editor));
  session->MoveCaret(kShapes, 151, 15);

  TDocInspectorCommand command(QS_CONFIGURATIONS_XML, (dir / "Start.html").string());
  command.SetDocProvider(session->Docs());
  command.SetShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
  int switched = 0;
  command.SetSwitchToCodeEditor([&] {
    ++switched;
    code_editor.activateWindow();
  });
  command.Show();
  TfrmDocumentationViewHost *host = command.Host();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(InspectorHost(), host);
  EXPECT_EQ(host->windowTitle(), "Documentation Inspector");
  EXPECT_EQ(host->DeskSection(), "DocumentationView");
  ASSERT_TRUE(WaitFor([&] {
    return host->Presenter().DocumentLoaded() &&
           host->Frame().Browser().title() == "TShape.Draw Method";
  }));
  EXPECT_TRUE(host->Presenter().IsDesignMode());
  EXPECT_GE(sink->count_containing("DocInspector Enabled: True"), 1u);

  // In front: the caret is not followed.
  ASSERT_TRUE(QTest::qWaitForWindowActive(host));
  EXPECT_FALSE(command.Controller()->Enabled());
  EXPECT_GE(sink->count_containing("DocInspector Activated: True"), 1u);
  session->MoveCaret(kShapes, 144, 15); // Describe
  Pump(300);
  EXPECT_EQ(host->Frame().Browser().title().toStdString(), "TShape.Draw Method");

  // The inspector's own keys go back to the code editor, which then leads again.
  Press(host->Frame().Browser(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
  EXPECT_EQ(switched, 1);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&code_editor));
  EXPECT_TRUE(command.Controller()->Enabled());
  EXPECT_GE(sink->count_containing("DocInspector Activated: False"), 1u);
  session->MoveCaret(kShapes, 144, 15);
  EXPECT_TRUE(WaitFor([&] {
    return host->Presenter().DocumentLoaded() &&
           host->Frame().Browser().title() == "TShape.Describe Method";
  })) << host->Frame().Browser().title().toStdString();

  // The desktop keeps the window's choices; a window made from them shows at once.
  auto &desktop = *session->Ide().desktop();
  host->ToolbarAction().setChecked(false);
  EXPECT_FALSE(host->Frame().Toolbars().isVisible());
  host->SaveWindowState(desktop, false);
  auto &values = session->Ide().desktop_values["DocumentationView"];
  EXPECT_EQ(values["Visible"], "True");
  EXPECT_EQ(values["Toolbar"], "False");
  EXPECT_EQ(values["Tabs"], "True");
  host->hide();
  EXPECT_FALSE(command.Controller()->Enabled());
  EXPECT_GE(sink->count_containing("DocInspector Enabled: False"), 1u);
  TfrmDocumentationViewHost restored(QS_CONFIGURATIONS_XML, (dir / "Other.html").string());
  restored.LoadWindowState(desktop);
  EXPECT_TRUE(restored.isVisible());
  EXPECT_FALSE(restored.ToolbarAction().isChecked());
  EXPECT_TRUE(restored.Frame().TabsVisible());
}

TEST(Spring4DInspector, TheCaretShowsConvertToAndTheUserEditsItsSummary) {
  if (!fs::exists(kSpring))
    GTEST_SKIP() << "no corpus at " << kSpring;
  fs::path dir = WorkFolder("spring4d");
  TServerSession session(kSpring / "Packages" / "Delphi11" / "Spring4D.groupproj", {kConverters});
  // The IDE has had the group open for a while when the user moves the caret.
  session.Docs()
      ->GetStructure({language_server_protocol::FilePathToUri(kConverters.string())}, {})
      ->Wait();
  TInspector inspector(session, dir, /*design_first=*/false);

  auto start = std::chrono::steady_clock::now();
  session.MoveCaret(kConverters, 56, 16);
  ASSERT_TRUE(inspector.WaitTitle(kConvertToTitle));
  auto shown = std::chrono::steady_clock::now() - start;
  EXPECT_LT(shown, 1s) << std::chrono::duration_cast<std::chrono::milliseconds>(shown).count()
                       << " ms";
  EXPECT_FALSE(inspector.Presenter().IsDesignMode());
  Screenshot(*inspector.host, "spring4d-preview");

  // Back and forward between two elements.
  session.MoveCaret(kConverters, 43, 5);
  ASSERT_TRUE(WaitFor([&] {
    return inspector.Presenter().DocumentLoaded() &&
           inspector.Browser().title().startsWith("IValueConverter ");
  }));
  QString interface_title = inspector.Browser().title();
  ASSERT_TRUE(WaitFor([&] { return inspector.Frame().Action("actGoBack")->isEnabled(); }));
  const std::string convert_to =
      "Spring.ValueConverters.IValueConverter.ConvertTo(TValue,PTypeInfo)";
  const std::string interface_id = "Spring.ValueConverters.IValueConverter";
  // The history menu: the forward places farthest first, the current one disabled, then
  // the back places nearest first.
  auto history = [&] {
    QMenu &menu = inspector.Frame().HistoryMenu();
    inspector.Frame().BuildHistoryMenu(menu);
    std::vector<std::string> items;
    for (QAction *item : menu.actions())
      items.push_back(
          item->isSeparator() ? "-" : (item->isEnabled() ? "" : "*") + item->text().toStdString());
    return items;
  };
  EXPECT_EQ(history(), (std::vector<std::string>{"*" + interface_id, "-", convert_to}));
  inspector.Keys(QKeySequence(Qt::ALT | Qt::Key_Left), true);
  ASSERT_TRUE(inspector.WaitTitle(kConvertToTitle));
  EXPECT_EQ(history(), (std::vector<std::string>{interface_id, "-", "*" + convert_to}));
  // In preview mode without a selection the page menu offers navigation, not editing.
  inspector.Frame().UpdatePageMenu();
  auto visible = [&](const char *name) {
    return inspector.Frame().PageMenu().findChild<QAction *>(name)->isVisible();
  };
  EXPECT_TRUE(visible("miGoBack"));
  EXPECT_TRUE(visible("miGoForward"));
  EXPECT_TRUE(visible("miGoToDeclaration"));
  EXPECT_FALSE(visible("miCopy"));
  EXPECT_FALSE(visible("miUndo"));
  EXPECT_FALSE(visible("miPaste"));
  inspector.Keys(QKeySequence(Qt::ALT | Qt::Key_Right), true);
  ASSERT_TRUE(inspector.WaitTitle(interface_title));
  inspector.Keys(QKeySequence(Qt::ALT | Qt::Key_Left), true);
  ASSERT_TRUE(inspector.WaitTitle(kConvertToTitle));

  // F12: design mode, the summary editable.
  inspector.Keys(QKeySequence(Qt::Key_F12));
  ASSERT_TRUE(WaitFor([&] {
    return inspector.Presenter().IsDesignMode() && inspector.Presenter().DocumentLoaded() &&
           inspector.SummaryEditable();
  }));
  EXPECT_EQ(inspector.Frame().ModeTabs().currentIndex(), 1);
  Screenshot(*inspector.host, "spring4d-design");

  // Typed into the summary and saved: the buffer holds the new summary comment.
  auto &buffer = session.Buffer(kConverters);
  const std::string before = buffer.text();
  Select(inspector.Page(), kSummaryEnd);
  Type(inspector.Browser(), "Converts the value.");
  inspector.Keys(QKeySequence(Qt::CTRL | Qt::Key_S));
  ASSERT_TRUE(WaitFor([&] { return buffer.text() != before; }));
  std::string saved = buffer.text();
  EXPECT_NE(Lines(saved, "Converts the value.").find("///"), std::string::npos)
      << Lines(saved, "///");
  size_t summary = saved.find("Converts the value.");
  ASSERT_NE(summary, std::string::npos);
  EXPECT_LT(summary, saved.find("function ConvertTo(const value: TValue;"));
}

} // namespace
} // namespace quillstone::editor::testing

namespace quillstone::editor::testing {
namespace {

// The product's inspector as the extension's menu and the IDE's desktop make it: one
// window, themed once by the IDE, the command's key on its back-to-code action, and its
// hyperlink dialog's tree holding the open group with the edited unit selected.
TEST_F(SampleInspector, TheProductsInspectorIsThemedOnceAndItsLinkTreeShowsTheEditedUnit) {
  auto theming = fennick::theming::CreateThemingService();
  forms::TQtDocInspector inspector;
  const bootstrap::TInspectorSetup setup{
      QS_CONFIGURATIONS_XML, (dir / "Start.html").string(), session->Docs(),
      static_cast<fennick::host::ShortCut>(fennick::keybinding::kCtrl |
                                           fennick::keybinding::kShift | 'D'),
      theming.get()};
  session->MoveCaret(kShapes, 151, 15);
  auto themed = [&](QWidget *form) {
    const auto &forms = session->Ide().themed_forms;
    return std::count(forms.begin(), forms.end(), static_cast<void *>(form));
  };

  // The desktop asks for the window: made, themed, not shown by us.
  inspector.Show(setup, /*show=*/false);
  TfrmDocumentationViewHost *host = inspector.Command()->Host();
  ASSERT_NE(host, nullptr);
  EXPECT_FALSE(host->isVisible());
  EXPECT_EQ(themed(host), 1);
  EXPECT_EQ(host->Frame().Action(QStringLiteral("actSwtichToCodeEditor"))->shortcut(),
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));

  // The command shows that same window with the caret's page.
  inspector.Show(setup, /*show=*/true);
  EXPECT_EQ(inspector.Command()->Host(), host);
  EXPECT_EQ(themed(host), 1);
  EXPECT_TRUE(host->isVisible());
  EXPECT_TRUE(WaitFor([&] {
    return host->Presenter().DocumentLoaded() &&
           host->Frame().Browser().title() == "TShape.Draw Method";
  })) << host->Frame().Browser().title().toStdString();

  // The options give the command another key: the window's key back follows.
  inspector.SetShortcut(fennick::keybinding::kCtrl | fennick::keybinding::kAlt | 'I');
  EXPECT_EQ(host->Frame().Action(QStringLiteral("actSwtichToCodeEditor"))->shortcut(),
            QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I));

  // The server restarted: the window asks the new provider, none while it is down.
  inspector.SetDocProvider(nullptr);
  EXPECT_EQ(host->Presenter().DocProvider(), nullptr);
  inspector.SetDocProvider(session->Docs());
  EXPECT_EQ(host->Presenter().DocProvider(), session->Docs());

  // Ctrl+K's dialog: the tree of the group with the edited unit selected.
  quillstone::views::TfrmStructureView view;
  view.resize(320, 420);
  forms::PrepareHyperlinkForm(view, session->Docs(), &session->Ide());
  QModelIndex current = view.tvStructure()->currentIndex();
  EXPECT_EQ(current.data().toString(), "Acme.Geometry.Shapes");
  // The package is the first project of the group that lists the unit.
  EXPECT_EQ(current.parent().data().toString(), "AcmeCore.bpl");
  host->hide();
}

// The active file: the top editor's file with the first project that lists it (letter
// case aside), else the active project alone, else nothing.
TEST(InspectorActiveFile, IsTheTopEditorsFileInItsProjectElseTheActiveProject) {
  fennick::testing::FakeIde ide;
  UseQtMainThread();
  EXPECT_EQ(forms::ActiveFileOf(ide).ProjectFileName, "");
  const fs::path root = WorkFolder("active_file");
  fennick::testing::ProjectGroupSpec group;
  group.file_name = (root / "All.groupproj").string();
  fennick::testing::ProjectSpec lib;
  lib.file_name = (root / "Lib.dproj").string();
  lib.modules = {(root / "Src" / "Shapes.pas").string()};
  fennick::testing::ProjectSpec app;
  app.file_name = (root / "App.dproj").string();
  app.modules = {(root / "Src" / "Main.pas").string()};
  group.projects = {lib, app};
  group.active_project = 1;
  ide.open_project_group(group);
  UseQtMainThread();
  struct TCase {
    std::string top_file;
    std::string project;
    std::string editor;
  } cases[] = {
      {"", app.file_name, ""},
      {(root / "Src" / "SHAPES.pas").string(), lib.file_name,
       (root / "Src" / "SHAPES.pas").string()},
      {(root / "Src" / "Main.pas").string(), app.file_name, (root / "Src" / "Main.pas").string()},
      {(root / "Other.pas").string(), app.file_name, ""},
  };
  for (const TCase &c : cases) {
    if (!c.top_file.empty())
      ide.open_file(c.top_file, "unit X;\n");
    structure::TActiveFileInfo info = forms::ActiveFileOf(ide);
    EXPECT_EQ(info.ProjectFileName, c.project) << c.top_file;
    EXPECT_EQ(info.EditorFileName, c.editor) << c.top_file;
  }
  UseQtMainThread();
}

} // namespace
} // namespace quillstone::editor::testing
