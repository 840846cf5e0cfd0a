// The UI handler on small pages: the page's window.external calls (from an inline script
// at load, a javascript: link and an edit handled by the editor's page script), the keys
// the page never gets and those the window's actions take, the popup menu and the scroll
// bars.
#include "corvane/components/doc_host_ui_handler.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QShortcut>
#include <QTest>

#include "browser_fixture.h"
#include "corvane/components/page_scripts.h"

namespace corvane::components::testing {
namespace {

// The editor's page script (and the jQuery it runs on) on a page with an inline call at
// load, a member summary and a link.
QString DesignerPage() {
  // Loads the fixture and replaces its {{jquery}} and {{designer}} placeholders with the URLs that
  // SourceUrl builds for paths in the source tree, so the page runs the real scripts and not
  // copies of them.
  QFile file(
      QStringLiteral(QS_SOURCE_DIR "/extension/base/Components/tests/fixtures/designer_page.html"));
  // A failed open only records a failure: the text read is then empty, and the caller goes on with
  // an empty page.
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  QString page = QString::fromUtf8(file.readAll());
  page.replace("{{jquery}}", SourceUrl("node_modules/jquery/dist/jquery.min.js").toString());
  page.replace("{{designer}}",
               SourceUrl("quillstone/src/render/html/theme/js/qs.designer.js").toString());
  return page;
}

// Puts the caret at the end of the element `selector` and gives the page the focus.
void CaretInto(TWebBrowserEx &browser, const QString &selector) {
  browser.setFocus();
  // ScriptString turns the selector into a quoted script literal. collapse(false) moves the range
  // to its end, so typed text is appended, and the closing `true` gives the script a plain value
  // to answer with.
  Eval(browser, "var el = document.querySelector(" + ScriptString(selector) +
                    "); el.focus(); var r = document.createRange(); r.selectNodeContents(el); "
                    "r.collapse(false); getSelection().removeAllRanges(); "
                    "getSelection().addRange(r); true");
}

TEST(DocHostUIHandler, ThePagesExternalCallsArriveWithTheirArguments) {
  BrowserWindow window;
  TWebBrowserEx &browser = *window.browser;
  RecordingExternal external;
  // Declared after the window and the external object, so it is destroyed before both of them and
  // can still reach the browser while it goes.
  TDocHostUIHandler handler(&browser, &external);
  ASSERT_TRUE(window.Show(DesignerPage()));
  // The call may arrive after Show has returned, so it is waited for before the list is compared.
  EXPECT_TRUE(WaitFor([&] { return external.calls.size() >= 1; }));
  EXPECT_EQ(external.calls, QStringList{"NavigateLangWord(nil)"}) << "the inline call at load";

  struct {
    const char *what;
    std::function<void()> act;
    QString call;
  } cases[] = {
      {"a javascript: link", [&] { Eval(browser, "document.getElementById('link').click()"); },
       "Navigate(T:Acme.Geometry.Shapes.TShape)"},
      {"a key in a member summary",
       [&] {
         CaretInto(browser, "div.memberSummary[data-id]");
         TypeKeys(browser, QKeySequence(Qt::Key_X));
       },
       "NotifyMemberModified(M:Acme.Geometry.Shapes.TShape.Draw)"},
      {"a key in the summary",
       [&] {
         CaretInto(browser, "#summary");
         TypeKeys(browser, QKeySequence(Qt::Key_Y));
       },
       "MarkAsModified()"},
  };
  for (const auto &c : cases) {
    // Only what arrives after this point belongs to the case. For the link the count is 1, from
    // the inline call, so mid(1) leaves just the link's own call, and a second, unexpected call
    // would make the lists differ.
    qsizetype before = external.calls.size();
    c.act();
    EXPECT_TRUE(WaitFor([&] { return external.calls.size() > before; })) << c.what;
    EXPECT_EQ(external.calls.mid(before), QStringList{c.call}) << c.what;
  }
  // The key that raised the notification must also have been inserted: the caret stood at the end
  // of the summary, so its text now ends in the typed x.
  EXPECT_TRUE(Eval(browser, "document.querySelector('div.memberSummary').textContent")
                  .toString()
                  .endsWith("x"));
  Screenshot(window, "designer-page");
}

TEST(DocHostUIHandler, TheExternalObjectCanBeNoneOrReplacedAndGoesWithTheHandler) {
  BrowserWindow window;
  TWebBrowserEx &browser = *window.browser;
  // Asking for the type of one method tells whether our object is attached: "function" when it is
  // and "undefined" when it is not, without calling anything.
  const QString probe = "typeof window.external.MarkAsModified";
  RecordingExternal first, second;
  {
    // The inner scope ends the handler's life while the browser is still there, which the checks
    // after it depend on.
    TDocHostUIHandler handler(&browser, nullptr);
    ASSERT_TRUE(window.Show("<p>none</p>"));
    EXPECT_EQ(Eval(browser, probe).toString(), "undefined");
    handler.SetExternal(&first);
    // A page is loaded after each change of the external object, so what is checked is the object
    // that a newly loaded page sees.
    ASSERT_TRUE(window.Show("<script>external.Navigate('first')</script>"));
    EXPECT_EQ(Eval(browser, probe).toString(), "function");
    handler.SetExternal(&second);
    ASSERT_TRUE(window.Show("<script>external.Navigate('second')</script>"));
    EXPECT_TRUE(WaitFor([&] { return !second.calls.isEmpty(); }));
    // Compared only after the second object has its call. The first list must still hold exactly
    // its own one call, which shows that the replaced object hears nothing more.
    EXPECT_EQ(first.calls, QStringList{"Navigate(first)"});
    EXPECT_EQ(second.calls, QStringList{"Navigate(second)"});
  }
  ASSERT_TRUE(window.Show("<p>after</p>"));
  EXPECT_EQ(Eval(browser, probe).toString(), "undefined") << "detached with the handler";
  // The policy that gives the browser its own menu is in force again once the handler is gone.
  EXPECT_EQ(browser.contextMenuPolicy(), Qt::DefaultContextMenu);
}

// The page records the keys it gets; a plain key typed after the others tells when the
// page has seen everything before it.
const char *const kKeyPage = "<html><body><div id='e' contenteditable='true'>text</div><script>"
                             "window.keys = []; window.marker = 'kept';"
                             "document.addEventListener('keydown', function (e) {"
                             "  keys.push((e.ctrlKey ? 'Ctrl+' : '') + e.key); });"
                             "</script></body></html>";

QStringList PageKeysUpTo(TWebBrowserEx &browser, const QString &last) {
  QStringList keys;
  // Each try reads the whole list again. If `last` never comes, the list read last is returned,
  // and the caller's check prints it.
  WaitFor([&] {
    keys = Eval(browser, "window.keys").toStringList();
    return keys.contains(last);
  });
  // Empties the page's list, so the keys of one case cannot be counted in the next.
  Eval(browser, "window.keys = []");
  return keys;
}

TEST(DocHostUIHandler, BlockedKeysNeverReachThePageAndTheWindowsShortcutsWin) {
  BrowserWindow window;
  CountingBrowser &browser = *window.browser;
  TDocHostUIHandler handler(&browser);
  int bold = 0, italic = 0, reload = 0;
  auto *bold_action = new QAction(QStringLiteral("Bold"), &window);
  bold_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
  QObject::connect(bold_action, &QAction::triggered, [&] { ++bold; });
  window.addAction(bold_action);
  auto *italic_action = new QAction(QStringLiteral("Italic"), &window);
  italic_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
  // A disabled action does not take its shortcut, so this key must go on to the page, unlike the
  // one for Bold.
  italic_action->setEnabled(false);
  QObject::connect(italic_action, &QAction::triggered, [&] { ++italic; });
  window.addAction(italic_action);
  ASSERT_TRUE(window.Show(kKeyPage));
  // The caret stands in editable text so that Ctrl+B would have something to act on if the page
  // received it.
  CaretInto(browser, "#e");

  struct {
    QKeySequence keys;
    const char *page_key; // as the page's keydown handler names it
    bool page_gets_it;
  } cases[] = {
      {QKeySequence(Qt::Key_F5), "F5", false},
      {QKeySequence(Qt::CTRL | Qt::Key_L), "Ctrl+l", false},
      {QKeySequence(Qt::CTRL | Qt::Key_N), "Ctrl+n", false},
      {QKeySequence(Qt::CTRL | Qt::Key_O), "Ctrl+o", false},
      {QKeySequence(Qt::CTRL | Qt::Key_P), "Ctrl+p", false},
      {QKeySequence(Qt::CTRL | Qt::Key_B), "Ctrl+b", false}, // the window's action takes it
      {QKeySequence(Qt::CTRL | Qt::Key_I), "Ctrl+i", true},  // its action is disabled
      {QKeySequence(Qt::Key_Q), "q", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.keys.toString().toStdString());
    TypeKeys(browser, c.keys);
    // The absence of a key proves nothing until a later key has arrived, so z is typed after each
    // one. For Ctrl+L the page should list only "z", and for Q it lists "q" and then "z".
    TypeKeys(browser, QKeySequence(Qt::Key_Z));
    QStringList keys = PageKeysUpTo(browser, "z");
    EXPECT_EQ(keys.contains(c.page_key), c.page_gets_it) << keys.join(' ').toStdString();
  }
  EXPECT_EQ(bold, 1);
  EXPECT_EQ(italic, 0);
  // Had the page handled Ctrl+B itself, the z typed right after it would have been put into a <b>
  // element.
  EXPECT_EQ(Eval(browser, "document.getElementById('e').innerHTML").toString().contains("<b>"),
            false)
      << "Ctrl+B did not bolden the page";
  EXPECT_EQ(Eval(browser, "window.marker").toString(), "kept") << "F5 did not reload";
  // One completed load in the whole test so far: a reload by F5 would have raised the count to 2.
  EXPECT_EQ(browser.completes, 1);

  // A blocked key that the window owns runs the window's action.
  auto *refresh = new QShortcut(QKeySequence(Qt::Key_F5), &window);
  // This shortcut is made only after the table has run, because there F5 had to be a key that
  // nothing in the window owns.
  QObject::connect(refresh, &QShortcut::activated, [&] { ++reload; });
  TypeKeys(browser, QKeySequence(Qt::Key_F5));
  EXPECT_TRUE(WaitFor([&] { return reload == 1; }));
  Screenshot(window, "keys");
}

TEST(DocHostUIHandler, OurPopupMenuOrTheBrowsers) {
  BrowserWindow window;
  TWebBrowserEx &browser = *window.browser;
  TDocHostUIHandler handler(&browser);
  QMenu menu;
  menu.addAction(QStringLiteral("Go to Declaration"));
  int shown = 0;
  // Counts the openings of our menu, so that the second half can tell that a later click did not
  // open it again.
  QObject::connect(&menu, &QMenu::aboutToShow, [&] { ++shown; });
  handler.SetPopupMenu(&menu);
  ASSERT_TRUE(window.Show("<p style='font-size:40px'>right click here</p>"));
  // The web engine handles input in a child widget that is the view's focus proxy, so a click sent
  // to the view itself would not reach the page.
  QWidget *target = browser.focusProxy();
  ASSERT_NE(target, nullptr);
  QTest::mouseClick(target, Qt::RightButton, {}, QPoint(40, 30));
  EXPECT_TRUE(WaitFor([&] { return shown == 1; }));
  EXPECT_TRUE(menu.isVisible());
  Screenshot(menu, "popup-menu");
  menu.hide();

  handler.SetOwnPopupMenu(false);
  EXPECT_EQ(browser.contextMenuPolicy(), Qt::DefaultContextMenu);
  QTest::mouseClick(target, Qt::RightButton, {}, QPoint(40, 30));
  // Nothing is expected to happen, so there is no condition to wait for; the time lets a menu that
  // opens wrongly be counted.
  Pump(300);
  EXPECT_EQ(shown, 1) << "the browser's own menu, not ours";
}

TEST(DocHostUIHandler, ScrollBarsFollowTheSetting) {
  BrowserWindow window;
  TWebBrowserEx &browser = *window.browser;
  TDocHostUIHandler handler(&browser);
  const QString tall = "<div style='height:3000px'>tall</div>";
  // innerWidth includes a vertical scroll bar and clientWidth leaves it out, so the difference is
  // the bar's width: 800 - 785 gives 15, for example, and 0 means there is no bar.
  const QString bar = "window.innerWidth - document.documentElement.clientWidth";
  EXPECT_TRUE(handler.ScrollBars());
  ASSERT_TRUE(window.Show(tall));
  EXPECT_GT(Eval(browser, bar).toInt(), 0);
  handler.SetScrollBars(false);
  // The same tall page is loaded again after the change. It still overflows the window, so a width
  // of 0 comes from the setting and not from the content.
  ASSERT_TRUE(window.Show(tall));
  EXPECT_EQ(Eval(browser, bar).toInt(), 0);
}

} // namespace
} // namespace corvane::components::testing
