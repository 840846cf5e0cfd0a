// The page host over WebEngine with small pages of its own: which addresses the view
// shows, that nothing of the network is asked for, window.external calls made while the
// channel starts, script answers, and the state the page pushes.
#include <QTcpServer>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <fstream>

#include "language_server_protocol/uri.h"
#include "page_session.h"
#include "quillstone/doc_editor_control.h"
#include "quillstone/page_commands.h"

namespace quillstone::editor::testing {
namespace {

namespace fs = std::filesystem;

// Takes the place of the object behind the page's window.external and keeps the calls in order of
// arrival.
class TRecordingExternal final : public fennick::host::PageExternal {
public:
  std::vector<std::string> calls;
  std::string call(const std::string &method, const std::string &json_args) override {
    // Method name and JSON argument array are joined without a separator, so one string comparison
    // covers both, as in MarkAsModified[] for a call without arguments.
    calls.push_back(method + json_args);
    return "null";
  }
};

class PageHostTest : public ::testing::Test {
protected:
  // Builds a shown window with the control in it, then the host on top. The page file is named to
  // the control before any navigation, because it decides which file address the view accepts; the
  // file itself is written later by Show. The folder is named after the running test, which keeps
  // the tests' files apart.
  PageHostTest()
      : dir(WorkFolder(::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    control = new TDocEditorControl(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(control);
    window.resize(640, 400);
    window.show();
    control->SetPageFile(QString::fromStdString((dir / "Start.html").string()));
    page = std::make_unique<TQtPageHost>(control);
    page->set_external(external);
    subscription = page->on_document_complete([this] { ++completes; });
  }
  // The subscription goes first, since its callback writes to a member of this fixture, then the
  // host, and then the folder that its page was loaded from.
  ~PageHostTest() override {
    subscription->Dispose();
    page.reset();
    {
      // With an error code, remove_all reports a failure there instead of throwing, and an
      // exception leaving a destructor would end the whole test program.
      std::error_code ignored;
      fs::remove_all(dir, ignored);
    }
  }
  /// Writes the page file and shows it; whether it completed.
  bool Show(const std::string &html) {
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // on disk before the navigation starts.
    std::ofstream(dir / "Start.html", std::ios::binary) << html;
    // The count is taken before navigating, so completions of earlier pages don't count and a
    // quick one for this page isn't missed.
    int before = completes;
    page->navigate(language_server_protocol::FilePathToUri((dir / "Start.html").string()));
    return WaitFor([&] { return completes > before; });
  }

  fs::path dir;
  QWidget window;
  // Owned by the window through Qt's parent relation, hence a plain pointer that is not deleted
  // here.
  TDocEditorControl *control;
  std::unique_ptr<TQtPageHost> page;
  std::shared_ptr<TRecordingExternal> external = std::make_shared<TRecordingExternal>();
  fennick::host::DisposableRef subscription;
  int completes = 0;
};

TEST_F(PageHostTest, OnlyThePageFileAndAboutBlankAreShown) {
  ASSERT_TRUE(Show("<html><head><title>T</title></head><body>"
                   "<a id='other' href='Other.html'>other</a>"
                   "<a id='web' href='https://example.com/'>web</a></body></html>"));
  // The other file really exists, so its refusal can't be mistaken for a failed load of a missing
  // file.
  std::ofstream(dir / "Other.html") << "<title>Other</title>";
  struct Case {
    std::string url;
    bool shown;
  } cases[] = {
      {language_server_protocol::FilePathToUri((dir / "Start.html").string()), true},
      {"about:blank", true},
      {"ABOUT:BLANK", true},
      {language_server_protocol::FilePathToUri((dir / "Other.html").string()), false},
      {"https://example.com/", false},
      {"file:///etc/hostname", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.url);
    // Refusals accumulate over the rows, so each row compares with its own starting count: one
    // more for a refused address, no change for a shown one.
    int refused = control->Refused().size();
    EXPECT_EQ(control->MayShow(QUrl(QString::fromStdString(c.url))), c.shown);
    page->navigate(c.url);
    EXPECT_EQ(control->Refused().size(), refused + (c.shown ? 0 : 1));
    // Lets the load settle before the next row navigates, so that one row's load does not run into
    // the next.
    WaitFor([&] { return !page->busy(); });
  }
  // A fragment on the page file still counts as the page file, which keeps jumps within the page
  // working.
  EXPECT_TRUE(
      control->MayShow(QUrl::fromLocalFile(QString::fromStdString((dir / "Start.html").string()))
                           .resolved(QUrl("#top"))));
  // Links followed in the page are refused by the view itself.
  ASSERT_TRUE(Show("<html><head><title>T</title></head><body>"
                   "<a id='other' href='Other.html'>other</a>"
                   "<a id='web' href='https://example.com/'>web</a></body></html>"));
  // These clicks start inside the page and bypass navigate, so the refusal arrives later and has
  // to be waited for. The page was shown anew because the rows above had left it for about:blank.
  for (const char *link : {"other", "web"}) {
    int refused = control->Refused().size();
    Eval(*control, QStringLiteral("document.getElementById('%1').click()").arg(link));
    EXPECT_TRUE(WaitFor([&] { return control->Refused().size() > refused; }, 5000)) << link;
  }
  // Gives a navigation that slipped through time to replace the page; the title would then be
  // "Other" instead of "T".
  Pump(200);
  EXPECT_EQ(control->title(), "T");
  EXPECT_EQ(control->url().fileName(), "Start.html");
}

TEST_F(PageHostTest, NothingOfTheNetworkIsAskedForButLocalFilesLoad) {
  QTcpServer web;
  // Listens on the local machine at a port the system picks, so a request that got out would reach
  // this server and be counted without needing a real network.
  ASSERT_TRUE(web.listen(QHostAddress::LocalHost));
  int connections = 0;
  QObject::connect(&web, &QTcpServer::newConnection, [&] { ++connections; });
  std::string remote = "http://127.0.0.1:" + std::to_string(web.serverPort());
  std::ofstream(dir / "dot.svg") << "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'>"
                                    "<rect width='4' height='4'/></svg>";
  // The page tries four routes to the server: a stylesheet, an image, a frame and a fetch. The
  // script's catch keeps a fetch that throws at once from raising an error in the page.
  ASSERT_TRUE(Show("<html><head><link rel='stylesheet' href='" + remote +
                   "/a.css'></head><body><img id='local' src='dot.svg'>"
                   "<img src='" +
                   remote + "/b.png'><iframe src='" + remote +
                   "/c.html'></iframe><script>try{fetch('" + remote +
                   "/d.json')}catch(e){}</script></body></html>"));
  // An absence can't be waited for, so the test runs the event loop for a fixed time before it
  // counts connections.
  Pump(1500);
  EXPECT_EQ(connections, 0);
  EXPECT_FALSE(web.hasPendingConnections());
  // The drawing is 4 wide; a width of 0 would mean that the local image was blocked along with the
  // remote ones.
  EXPECT_EQ(Eval(*control, "document.getElementById('local').naturalWidth").toInt(), 4);
}

// The inline script runs while the page is still being parsed, so its calls can come before the
// channel is ready and have to be held and delivered later in their order. The last argument
// contains quotes, which must arrive escaped within the JSON array.
TEST_F(PageHostTest, CallsMadeWhileTheChannelStartsArriveInOrder) {
  ASSERT_TRUE(Show("<html><body><script>"
                   "external.MarkAsModified();"
                   "external.Navigate('T:Acme.TShape');"
                   "external.NavigateLangWord('nil');"
                   "external.NotifyMemberModified('M:Acme.TShape.Draw(\"x\")');"
                   "</script></body></html>"));
  // Page completion doesn't imply that the calls have arrived, so the test waits for four and then
  // compares the whole list, which also catches a repeated call among those received.
  ASSERT_TRUE(WaitFor([&] { return external->calls.size() >= 4; }));
  EXPECT_EQ(external->calls,
            (std::vector<std::string>{"MarkAsModified[]", "Navigate[\"T:Acme.TShape\"]",
                                      "NavigateLangWord[\"nil\"]",
                                      "NotifyMemberModified[\"M:Acme.TShape.Draw(\\\"x\\\")\"]"}));
}

// The answer is the value of the script's last expression as JSON: "var a = 3; a * 2" gives 6, and
// undefined becomes null. A thrown error or an unknown name comes back as an error result, not as
// a value.
TEST_F(PageHostTest, EvalAnswersJsonOrThePagesError) {
  ASSERT_TRUE(Show("<html><head><title>T</title></head><body></body></html>"));
  struct Case {
    const char *script;
    std::optional<std::string> json; ///< none: an error
    const char *error = "";
  } cases[] = {
      {"1 + 1", "2"},
      {"document.title", "\"T\""},
      {"undefined", "null"},
      {"var a = 3; a * 2", "6"},
      {"({a: '</script>'})", "{\"a\":\"</script>\"}"},
      {"throw new Error('boom')", std::nullopt, "boom"},
      {"no_such_name", std::nullopt, "no_such_name"},
  };
  for (const Case &c : cases) {
    // The optional tells "no answer yet" from an answer that is itself an error; the callback
    // fills it by reference, so the row waits for it before going on.
    std::optional<kestrine::Result<std::string>> answer;
    page->eval(c.script, [&](kestrine::Result<std::string> r) { answer = std::move(r); });
    ASSERT_TRUE(WaitFor([&] { return answer.has_value(); })) << c.script;
    if (c.json) {
      ASSERT_TRUE(answer->has_value()) << c.script << ": " << answer->error().display();
      EXPECT_EQ(answer->value(), *c.json) << c.script;
    } else {
      ASSERT_FALSE(answer->has_value()) << c.script;
      // Looks for the expected words inside the message, since the engine may put its own text
      // around them.
      EXPECT_NE(answer->error().display().find(c.error), std::string::npos)
          << answer->error().display();
    }
  }
}

// A collapsed range has kind "None" even in the editable region. Selecting the image node gives
// "Control" with has_block set, and it isn't reported as editable although it lies within the
// editable element.
TEST_F(PageHostTest, ThePagePushesItsSelectionAndTheCommandsState) {
  ASSERT_TRUE(Show("<html><body><p id='fixed'>read only</p>"
                   "<div id='edit' contenteditable='true'><p id='text'>some <b>bold</b> words</p>"
                   "<p><img id='pic' src='data:image/gif;base64,R0lGODlhAQABAAAAACw='></p></div>"
                   "</body></html>"));
  struct Case {
    const char *what;
    // A script expression that yields a DOM Range, wrapped in a function called on the spot so
    // that its variable stays local.
    QString range;
    const char *kind;
    bool editable, has_block, bold;
    const char *text;
  } cases[] = {
      {"text in the editable region",
       "(function(){var r=document.createRange();"
       "r.selectNodeContents(document.querySelector('#text b'));return r;})()",
       "Text", true, false, true, "bold"},
      {"a caret",
       "(function(){var r=document.createRange();"
       "r.setStart(document.getElementById('text').firstChild,2);return r;})()",
       "None", true, false, false, ""},
      {"read-only text",
       "(function(){var r=document.createRange();"
       "r.selectNodeContents(document.getElementById('fixed'));return r;})()",
       "Text", false, false, false, "read only"},
      {"an image",
       "(function(){var r=document.createRange();"
       "r.selectNode(document.getElementById('pic'));return r;})()",
       "Control", false, true, false, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Select(*page, c.range);
    const TPageState &state = page->State();
    EXPECT_EQ(state.kind, c.kind);
    EXPECT_EQ(state.editable, c.editable);
    EXPECT_EQ(state.has_block, c.has_block);
    // A command missing from the map counts as not latched; the count check comes first because at
    // would throw for a missing key.
    EXPECT_EQ(state.latched.count("bold") ? state.latched.at("bold") : false, c.bold);
    EXPECT_EQ(page->selection().text, c.text);
    // Collapsed must agree with the kind, not with the text: the image selection has empty text
    // and yet is not collapsed.
    EXPECT_EQ(page->selection().collapsed, std::string(c.kind) == "None");
  }
}

TEST_F(PageHostTest, ANotesTitleAndIconReachThePageScriptAsTheyStand) {
  // A configuration whose warning title and icon would break a script they were spliced into.
  std::string configuration = ReadAll(QS_CONFIGURATIONS_XML);
  const std::string plain = "<warning><title>Warning</title><iconUri/></warning>";
  // Without this check a changed configuration file would pass npos to replace, which throws,
  // instead of failing with a clear message.
  ASSERT_NE(configuration.find(plain), std::string::npos);
  // The title mixes quotes, a backslash, a script end tag and an apostrophe that would close a
  // string literal. The angle brackets are escaped for the XML here and must reach the page
  // decoded.
  configuration.replace(configuration.find(plain), plain.size(),
                        "<warning><title>Say \"hi\" \\ &lt;/script&gt;');x('</title>"
                        "<iconUri>icons/w\".png</iconUri></warning>");
  std::ofstream(dir / "Configurations.xml") << configuration;
  TDocEditorPresenter presenter((dir / "Configurations.xml").string(),
                                (dir / "Start.html").string());
  TEditorPageCommands commands(&presenter, page.get());
  // The page supplies its own insertNote, which stores its three arguments; the test can then read
  // back exactly what the script call delivered.
  ASSERT_TRUE(Show("<html><body><script>window.insertNote = function (type, title, icon) {"
                   "window.note = [type, title, icon]; };</script></body></html>"));
  commands.InsertNote(6);
  // The command's script runs in the page asynchronously, so the test polls until the note exists
  // before comparing it.
  ASSERT_TRUE(WaitFor([&] { return Eval(*control, "window.note !== undefined").toBool(); }));
  EXPECT_EQ(Eval(*control, "window.note").toStringList(),
            (QStringList{"warning", "Say \"hi\" \\ </script>');x('", "icons/w\".png"}));
  commands.InsertNote(11); // no such note type: nothing runs
  commands.InsertNote(-1);
  // Both indexes lie just outside the range 0 to 10. A call that ran after all would overwrite the
  // stored note within this time, so finding "warning" still there shows that neither reached the
  // page.
  Pump(100);
  EXPECT_EQ(Eval(*control, "window.note[0]").toString(), "warning");
}

} // namespace
} // namespace quillstone::editor::testing
