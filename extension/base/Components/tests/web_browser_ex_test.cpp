// The browser control on a small page: the document-complete hook, scripts, the paste
// and its undo, the selection answers, the ready state, the busy wait, and a view that
// moves between windows.
#include "corvane/components/web_browser_ex.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDockWidget>
#include <QElapsedTimer>
#include <QVBoxLayout>

#include <gmock/gmock.h>

#include "browser_fixture.h"
#include "corvane/components/doc_host_ui_handler.h"

namespace corvane::components::testing {
namespace {

// An editable paragraph with a bold word and an image, and a link to a fragment.
const char *const kEditablePage =
    "<!DOCTYPE html><html><body>"
    "<div id='e' contenteditable='true'>Hello <b>world</b> <img id='i' width='8' height='8' "
    "src='data:image/gif;base64,R0lGODlhAQABAIAAAP8AAP///yH5BAAAAAAALAAAAAABAAEAAAICRAEAOw=='> "
    "end</div>"
    "<a id='frag' href='#e'>to the paragraph</a>"
    "<a id='js' href='javascript:void(window.clicked = true)'>script link</a>"
    "</body></html>";

// Selects in the editable paragraph: the script's `r` is a range to fill in.
QString Select(const QString &range) {
  // `range` may use `e`, the editable element, and `r`. The old selection goes first, because
  // Chromium keeps one range and ignores a second one that is added. The final `true` is reached
  // only if nothing before it threw, so callers can assert on the answer.
  return "var e = document.getElementById('e'); e.focus(); var r = document.createRange(); " +
         range + "; var s = getSelection(); s.removeAllRanges(); s.addRange(r); true";
}

TEST(WebBrowserEx, TheHookFiresOncePerCompletedLoad) {
  BrowserWindow window;
  CountingBrowser &browser = *window.browser;
  ASSERT_TRUE(window.Show(kEditablePage));
  EXPECT_EQ(browser.completes, 1);
  struct {
    const char *what;
    const char *script;
  } moves[] = {
      {"a fragment link", "document.getElementById('frag').click()"},
      {"a javascript: link", "document.getElementById('js').click()"},
      {"a history entry of the page", "history.pushState({}, '', '#pushed')"},
  };
  for (const auto &move : moves) {
    Eval(browser, move.script);
    // None of these moves should raise the hook, so there is nothing to wait for; the pause lets a
    // wrong call arrive before the count is read.
    Pump(150);
    EXPECT_EQ(browser.completes, 1) << move.what;
  }
  // Proves that the script link really ran; otherwise the unchanged count could just mean that the
  // click did nothing.
  EXPECT_TRUE(Eval(browser, "window.clicked === true").toBool());
  ASSERT_TRUE(window.Show("<p>second</p>"));
  EXPECT_EQ(browser.completes, 2);
  // A load that fails: Chromium's error page is no completed document of ours.
  EXPECT_FALSE(window.Open(QUrl::fromLocalFile(QStringLiteral(QS_TEST_WORK_DIR "/missing.html"))));
  // Gives a late completion of the failed load time to show itself.
  Pump(150);
  EXPECT_EQ(browser.completes, 2);
}

TEST(WebBrowserEx, ExecScriptAnswersWithTheScriptsValue) {
  BrowserWindow window;
  ASSERT_TRUE(window.Show(kEditablePage));
  struct {
    const char *script;
    QVariant value;
  } cases[] = {
      {"1 + 2", QVariant(3)},
      {"document.getElementById('e').firstChild.data", QVariant(QStringLiteral("Hello "))},
      {"var x = 40; x + 2", QVariant(42)},
      {"[1, 'a']", QVariant(QVariantList{1, QStringLiteral("a")})},
      {"undefined", QVariant()},
      {"throw new Error('no')", QVariant()},
  };
  for (const auto &c : cases) {
    QVariant value = Eval(*window.browser, c.script);
    // A script number may come back as a double, so whole numbers are compared by value: 3.0
    // counts as 3. The other values must match as they are.
    if (c.value.typeId() == QMetaType::Int)
      EXPECT_EQ(value.toInt(), c.value.toInt()) << c.script;
    else
      EXPECT_EQ(value, c.value) << c.script;
  }
  // A global the script made stays for the next one.
  EXPECT_EQ(Eval(*window.browser, "x").toInt(), 40);
}

TEST(WebBrowserEx, PasteHtmlIsOneUndoStepAndLeavesTheCaretAfterIt) {
  BrowserWindow window;
  TWebBrowserEx &browser = *window.browser;
  ASSERT_TRUE(window.Show(kEditablePage));
  // The exact markup before the paste, which a single undo has to bring back.
  QString before = Eval(browser, "document.getElementById('e').innerHTML").toString();
  // Offsets 0 to 5 of the text "Hello " select the word without its space, so the paste has
  // something to replace.
  ASSERT_TRUE(
      Eval(browser, Select("r.setStart(e.firstChild, 0); r.setEnd(e.firstChild, 5)")).toBool());
  // An empty optional means no answer yet, which a plain bool could not tell from false. It is
  // shared with the callback, so an answer that comes after the test gave up still writes to
  // living memory.
  auto pasted = std::make_shared<std::optional<bool>>();
  browser.PasteHtml("<i>Hi</i> &amp; \"bye\"", [pasted](bool done) { *pasted = done; });
  EXPECT_TRUE(Answer(pasted));
  EXPECT_THAT(Eval(browser, "document.getElementById('e').innerHTML").toString().toStdString(),
              ::testing::StartsWith("<i>Hi</i> &amp; \"bye\""));
  EXPECT_TRUE(Eval(browser, "getSelection().isCollapsed").toBool());
  // A range from the start of the element to the caret gives as plain text what stands before the
  // caret. It must be just the pasted text, so &amp; reads as & and the <i> tags are gone.
  EXPECT_EQ(Eval(browser, "var s = getSelection(); var p = document.createRange(); "
                          "p.setStart(document.getElementById('e'), 0); "
                          "p.setEnd(s.anchorNode, s.anchorOffset); p.toString()")
                .toString(),
            "Hi & \"bye\"")
      << "the caret stands after the pasted text";
  // Replacing the word takes a deletion and an insertion, yet one undo must reverse both.
  Eval(browser, "document.execCommand('undo')");
  EXPECT_EQ(Eval(browser, "document.getElementById('e').innerHTML").toString(), before);
}

// The three selection answers, and PasteHtml beside them, for each kind of selection.
TEST(WebBrowserEx, SelectionAnswers) {
  BrowserWindow window;
  TWebBrowserEx &browser = *window.browser;
  ASSERT_TRUE(window.Show(kEditablePage));
  QString original = Eval(browser, "document.getElementById('e').innerHTML").toString();
  // The two flags are independent: a caret has a range but no HTML selection, and an image has an
  // HTML selection but no range. In the fifth row the range runs from the end of the one-space
  // text before the image to the start of the text after it, so it holds the image alone.
  struct {
    const char *what;
    const char *range; // empty: no selection at all
    bool has_range;
    QString text;
    bool has_html_selection;
  } cases[] = {
      {"text", "r.setStart(e.firstChild, 0); r.setEnd(e.firstChild, 5)", true, "Hello", true},
      {"a bold word, whole", "r.selectNode(e.querySelector('b'))", true, "world", true},
      {"a caret", "r.setStart(e.firstChild, 2); r.collapse(true)", true, "", false},
      {"an image (a control selection)", "r.selectNode(document.getElementById('i'))", false, "",
       true},
      {"an image between text boundaries",
       "var img = document.getElementById('i'); r.setStart(img.previousSibling, 1); "
       "r.setEnd(img.nextSibling, 0)",
       false, "", true},
      {"none", nullptr, false, "", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // The selection of the case before is still there, so the row without a range has to clear it
    // explicitly.
    if (c.range != nullptr)
      ASSERT_TRUE(Eval(browser, Select(c.range)).toBool());
    else
      Eval(browser, "getSelection().removeAllRanges()");
    // The outer optional says whether the answer has come and the inner one whether there is a
    // range, so "no range" is not mistaken for "no answer".
    auto range = std::make_shared<std::optional<std::optional<TSelectionRange>>>();
    browser.TryGetSelectionRange([range](std::optional<TSelectionRange> r) { *range = r; });
    std::optional<TSelectionRange> got = Answer(range);
    EXPECT_EQ(got.has_value(), c.has_range);
    if (got && c.has_range) {
      EXPECT_EQ(got->Text, c.text);
    }
    auto selected = std::make_shared<std::optional<bool>>();
    HasHtmlSelection(browser, [selected](bool s) { *selected = s; });
    EXPECT_EQ(Answer(selected), c.has_html_selection);
    // The paste is tried only where it has to be refused. A paste that succeeded would change the
    // paragraph that the later rows select in.
    if (!c.has_range) {
      auto pasted = std::make_shared<std::optional<bool>>();
      browser.PasteHtml("<u>x</u>", [pasted](bool done) { *pasted = done; });
      EXPECT_FALSE(Answer(pasted));
      EXPECT_EQ(Eval(browser, "document.getElementById('e').innerHTML").toString(), original);
    }
  }
  auto range = std::make_shared<std::optional<std::optional<TSelectionRange>>>();
  // selectNode takes in the element itself and not just its content, so the HTML below includes
  // the <b> tags.
  ASSERT_TRUE(Eval(browser, Select("r.selectNode(e.querySelector('b'))")).toBool());
  browser.TryGetSelectionRange([range](std::optional<TSelectionRange> r) { *range = r; });
  std::optional<TSelectionRange> bold = Answer(range);
  ASSERT_TRUE(bold.has_value());
  EXPECT_EQ(bold->Html, "<b>world</b>");
}

// A loopback port that takes connections and never answers: a load from it stays busy.
class SilentServer {
public:
  SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, which lets the system choose a free one; getsockname then tells which it
    // was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // Nothing calls accept(): the system completes connections into the listen queue, so the
    // browser connects and then waits for an answer that never comes.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr *>(&address), size) != 0 ||
        ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &size) != 0)
      return;
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  // 0 when the socket could not be set up, so a caller should check it before use.
  int Port() const { return port_; }

private:
  int fd_ = -1;
  int port_ = 0;
};

TEST(WebBrowserEx, ReadyStateAndTheBusyWait) {
  BrowserWindow window;
  CountingBrowser &browser = *window.browser;
  QWebEnginePage *page = nullptr;
  EXPECT_FALSE(browser.TryGetDocument2(page)) << "no document before the first load";
  EXPECT_FALSE(TryGetCommandTarget(browser, page));
  EXPECT_TRUE(WaitWhileBrowserBusy(browser, 10)) << "not busy: at once";

  // A load that completes within the wait: the host's loop ran during it.
  browser.setHtml("<p>soon</p>");
  // Busy at once, before the event loop has run, so a wait that starts right after a load cannot
  // mistake it for finished.
  EXPECT_TRUE(browser.Busy());
  EXPECT_FALSE(TryGetCommandTarget(browser, page)) << "loading";
  EXPECT_TRUE(WaitWhileBrowserBusy(browser, kPageTimeoutMs));
  EXPECT_EQ(browser.completes, 1);
  // The same question was refused during the load, so the answer depends on the ready state and
  // not only on there being a page.
  EXPECT_TRUE(TryGetCommandTarget(browser, page));
  EXPECT_EQ(page, browser.page());
  EXPECT_TRUE(browser.TryGetDocument2(page));

  // A load that cannot finish: stopped when the time is up, and no completed document.
  SilentServer silent;
  ASSERT_GT(silent.Port(), 0);
  browser.load(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.Port())));
  QElapsedTimer timer;
  timer.start();
  // False means that the time ran out, and the bounds below show that the wait neither gave up
  // early nor hung on the silent server.
  EXPECT_FALSE(WaitWhileBrowserBusy(browser, 400));
  EXPECT_GE(timer.elapsed(), 400);
  EXPECT_LT(timer.elapsed(), 5000);
  // The end of the stopped load may be reported a little later, so it is waited for.
  EXPECT_TRUE(WaitFor([&] { return !browser.Busy(); })) << "the stop ends the load";
  EXPECT_EQ(browser.completes, 1);
  // The two answers part here: after a stopped load there is no command target, though a document
  // still counts as present because one was loaded earlier.
  EXPECT_FALSE(TryGetCommandTarget(browser, page));
  EXPECT_TRUE(browser.TryGetDocument2(page)) << "a document was loaded before";
}

// Floating and docking the view, and moving it into another window, keep its document,
// its script state, its undo history and its external object.
TEST(WebBrowserEx, MovingBetweenWindowsKeepsThePage) {
  QMainWindow main;
  main.resize(720, 480);
  auto *dock = new QDockWidget(QStringLiteral("Documentation Inspector"), &main);
  auto *browser = new CountingBrowser;
  RecordingExternal external;
  // Destroyed before `main`, which owns the browser through the dock, so the handler goes while
  // the browser still exists.
  TDocHostUIHandler handler(browser, &external);
  dock->setWidget(browser);
  main.setCentralWidget(new QWidget);
  main.addDockWidget(Qt::RightDockWidgetArea, dock);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  browser->setHtml(kEditablePage);
  ASSERT_TRUE(WaitWhileBrowserBusy(*browser, kPageTimeoutMs));
  QString original = Eval(*browser, "document.getElementById('e').innerHTML").toString();
  // Leaves two traces in the page, a script variable and, through the paste below, an undo step.
  // Neither would survive a reload.
  Eval(*browser,
       "window.counter = 1;" + Select("r.setStart(e.firstChild, 0); r.setEnd(e.firstChild, 5)"));
  auto pasted = std::make_shared<std::optional<bool>>();
  browser->PasteHtml("<i>Pasted</i>", [pasted](bool done) { *pasted = done; });
  ASSERT_TRUE(Answer(pasted));
  Screenshot(main, "docked");

  QMainWindow other;
  other.resize(500, 400);
  auto *holder = new QWidget;
  auto *layout = new QVBoxLayout(holder);
  other.setCentralWidget(holder);
  other.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
  struct {
    const char *what;
    std::function<void()> move;
  } moves[] = {
      {"floating",
       [&] {
         dock->setFloating(true);
         dock->resize(480, 360);
       }},
      {"docked again", [&] { dock->setFloating(false); }},
      {"in another window", [&] { layout->addWidget(browser); }},
      {"back in the dock", [&] { dock->setWidget(browser); }},
  };
  // Kept in step with the page's own counter: both go from 1 to 5 over the four moves. In a
  // reloaded page the variable would be missing, and its increment would not give the expected
  // number.
  int counter = 1;
  for (const auto &m : moves) {
    SCOPED_TRACE(m.what);
    m.move();
    // Qt hides a widget that gets a new parent, so it has to be shown again after a move.
    browser->show();
    Pump(200);
    ++counter;
    EXPECT_EQ(Eval(*browser, "++window.counter").toInt(), counter);
    EXPECT_TRUE(Eval(*browser, "document.getElementById('e').innerHTML")
                    .toString()
                    .startsWith("<i>Pasted</i>"));
    // The case names become file names, so "docked again" is saved as "moved-docked-again".
    QString name = QString::fromLatin1(m.what).replace(' ', '-');
    Screenshot(*browser->window(), "moved-" + name);
  }
  EXPECT_EQ(browser->completes, 1) << "no reload";
  // The paste was made before the first move, so undoing it now shows that the history came along
  // through all of them.
  Eval(*browser, "document.execCommand('undo')");
  EXPECT_EQ(Eval(*browser, "document.getElementById('e').innerHTML").toString(), original);
  // Called from the page after the last move, to show that the link to the external object was
  // kept as well.
  Eval(*browser, "external.MarkAsModified()");
  EXPECT_TRUE(WaitFor([&] { return !external.calls.isEmpty(); }));
  EXPECT_EQ(external.calls, QStringList{"MarkAsModified()"});
}

} // namespace
} // namespace corvane::components::testing
