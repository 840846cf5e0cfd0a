// The documentation page that the real `quillstone server` writes for the sample's
// TShape.Scale, shown in the browser control: it loads, and one key typed into its
// summary reaches the extension as MarkAsModified.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>

#include "browser_fixture.h"
#include "corvane/components/doc_host_ui_handler.h"
#include "lsp_transport/framing.h"

// POSIX leaves this declaration to the program. It is passed to posix_spawn so that the server
// gets our environment.
extern char **environ;

namespace corvane::components::testing {
namespace {

using json = nlohmann::json;

/// How long the server may take for one answer.
constexpr int kServerTimeoutMs = 30000;

// `quillstone server` on two pipes; its standard error goes to /dev/null.
class Server {
public:
  Server() {
    ::signal(SIGPIPE, SIG_IGN); // a server that is gone fails a write, not the test program
    // `in` carries our requests to the server's standard input and `out` brings its standard
    // output back. In both, index 0 is the end that is read and index 1 the end that is written.
    int in[2], out[2];
    // With O_CLOEXEC the server inherits only the copies that dup2 makes as descriptors 0 and 1,
    // not the other pipe ends. On failure pid_ stays -1, so Started() is false.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
      return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // A local copy, because argv wants pointers to characters that are not const.
    std::string program = QS_QUILLSTONE;
    char *argv[] = {program.data(), const_cast<char *>("server"), nullptr};
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The server has its own copies of these ends. If ours stayed open, reading from_ would never
    // see the end of the stream after the server had gone.
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~Server() {
    close(to_);
    close(from_);
    // Reached with a live process only when End() was not called, for instance after a failed
    // assertion. The wait after the kill keeps a zombie from being left behind.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool Started() const { return pid_ > 0; }

  /// The result of request `method`; fails the test on an error answer or none in time.
  json Request(const std::string &method, json params) {
    int id = ++last_id_;
    Send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}});
    for (;;) {
      auto body = reader_.next();
      if (!body || !*body) {
        ADD_FAILURE() << method << ": no answer from the server";
        return nullptr;
      }
      json message = json::parse(**body);
      // An answer has our id and no method. A notice has no id, and a request from the server has
      // a method beside its id, so neither is taken for the answer even if the server's id equals
      // ours.
      if (!message.contains("id") || message.contains("method") || message["id"] != id)
        continue; // the server's notices and requests
      EXPECT_FALSE(message.contains("error")) << method << ": " << message.dump();
      // A message without a result, as an error answer is, gives null.
      return message.value("result", json());
    }
  }
  void Notify(const std::string &method, json params) {
    Send({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
  }
  /// shutdown and exit; the server's exit status.
  int End() {
    // The protocol wants shutdown to be answered before exit is sent, so the first is a request
    // that waits and the second a notice.
    Request("shutdown", nullptr);
    Notify("exit", nullptr);
    int status = -1;
    waitpid(pid_, &status, 0);
    // The process has been waited for, so its number may be given to another one; -1 keeps the
    // destructor from killing that.
    pid_ = -1;
    return status;
  }

private:
  void Send(const json &message) { EXPECT_TRUE(lsp_transport::write_frame(to_, message.dump())); }
  // Reads the server's output, giving up after a while without a byte.
  long Read(char *data, size_t size) {
    pollfd ready{from_, POLLIN, 0};
    // The limit holds for each read, not for the whole answer, so a long answer that keeps coming
    // is not cut off. Zero is a timeout and a negative value an error, and both end as -1.
    if (poll(&ready, 1, kServerTimeoutMs) <= 0)
      return -1;
    return ::read(from_, data, size);
  }

  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  int last_id_ = 0;
  // The reader's callback holds `this`, so the object must stay where it was constructed.
  lsp_transport::FrameReader reader_{[this](char *data, size_t size) { return Read(data, size); }};
};

std::string FileUri(const QString &path) {
  // The encoded form escapes what a URI may not hold: a space in the path becomes %20.
  return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toStdString();
}

TEST(RealServer, TheDesignPageLoadsAndATypedKeyMarksItModified) {
  const QString sample = QStringLiteral(QS_SOURCE_DIR "/examples/sample");
  const QString page = QStringLiteral(QS_TEST_WORK_DIR "/server/Start.html");
  QDir().mkpath(QStringLiteral(QS_TEST_WORK_DIR "/server"));
  // A page left by an earlier run is removed, so the check that it exists later proves that this
  // run wrote it.
  QFile::remove(page);
  {
    // The scope ends the server before the browser opens the page, which therefore has to work
    // from the file alone.
    Server server;
    ASSERT_TRUE(server.Started()) << "cannot start " << QS_QUILLSTONE;
    server.Request("initialize", {{"processId", ::getpid()},
                                  {"rootUri", nullptr},
                                  {"capabilities", json::object()},
                                  {"initializationOptions",
                                   {{"toolchain", {{"kind", "delphi"}, {"version", "12"}}},
                                    {"envVars", {{"PATH", "/usr/bin"}}}}}});
    server.Notify("initialized", json::object());
    json loaded = server.Request("corvane/workspace/load",
                                 {{"uris", {FileUri(sample + "/Sample.groupproj")}}});
    // An answer without "failures" counts as an empty list, so only a load that names a failure
    // fails here.
    EXPECT_EQ(loaded.value("failures", json::array()), json::array());
    json answer = server.Request(
        "quillStone/load",
        {{"textDocument", {{"uri", FileUri(sample + "/Source/Acme.Geometry.Shapes.pas")}}},
         {"elementId", "Acme.Geometry.Shapes.TShape.Scale"},
         {"layout", "compact"},
         {"outputPath", page.toStdString()},
         {"mode", "design"},
         {"contentEditable", true}});
    // Success is a null result: the page itself goes to outputPath and not into the answer.
    EXPECT_TRUE(answer.is_null()) << answer.dump();
    int status = server.End();
    // The status is in waitpid's form, so it must first say that the process exited by itself, and
    // only then is the exit code read from it.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  ASSERT_TRUE(QFile::exists(page));

  BrowserWindow window;
  TWebBrowserEx &browser = *window.browser;
  RecordingExternal external;
  TDocHostUIHandler handler(&browser, &external);
  ASSERT_TRUE(window.Open(QUrl::fromLocalFile(page)));
  EXPECT_EQ(window.browser->completes, 1);
  EXPECT_EQ(browser.title(), "TShape.Scale Method");
  browser.setFocus();
  // The caret is put at the end of the summary, so the typed x follows the last word and the text
  // ends in "origin.x".
  Eval(browser, "var el = document.getElementById('summaryContent'); el.focus(); "
                "var r = document.createRange(); r.selectNodeContents(el); r.collapse(false); "
                "getSelection().removeAllRanges(); getSelection().addRange(r); true");
  TypeKeys(browser, QKeySequence(Qt::Key_X));
  EXPECT_TRUE(WaitFor([&] { return !external.calls.isEmpty(); }));
  // Exactly one call: comparing the whole list would also show a second notification for the same
  // key.
  EXPECT_EQ(external.calls, QStringList{"MarkAsModified()"});
  EXPECT_EQ(Eval(browser, "document.getElementById('summaryContent').textContent").toString(),
            "Resizes the shape around its origin.x");
  Screenshot(window, "server-design-page");
}

} // namespace
} // namespace corvane::components::testing
