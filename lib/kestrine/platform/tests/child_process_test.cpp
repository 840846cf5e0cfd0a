// Child processes with small shell scripts as children: the argument vector reaches
// them unchanged and no shell reads it, their output comes back line by line however
// it is cut, and their process group ends as a whole.
#include "kestrine/platform/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

namespace kestrine::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Gives each test a folder of its own, named after the process and the test so that parallel runs
// do not meet. Tests write small bash scripts there with script() and run them to their end with
// run(), or spawn them directly when they need the live handle.
class ChildProcessTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("qs_child_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // An executable script `name` with `body` after a bash shebang.
  std::string script(const std::string &name, const std::string &body, bool executable = true) {
    fs::path p = dir_ / name;
    // The stream is a temporary that closes at the end of this statement, so the script is
    // complete on disk before anything starts it.
    std::ofstream(p, std::ios::binary) << "#!/bin/bash\n" << body;
    if (executable)
      fs::permissions(p, fs::perms::owner_all);
    return p.string();
  }

  // Every line `spec`'s child writes, and how it ended.
  struct Run {
    std::vector<std::string> lines;
    ExitStatus status;
  };
  // Meant for programs that are expected to start. Standard output is made a pipe whatever the
  // spec says, because the lines are read from it.
  Run run(ChildSpec spec) {
    spec.stdout_mode = ChildStream::Pipe;
    auto child = ChildProcess::spawn(spec);
    EXPECT_TRUE(child) << child.error().display_chain();
    Run r;
    // Reading comes before waiting: a child that has filled the pipe blocks until someone reads,
    // so waiting first could hang both sides.
    auto read =
        read_lines(child->stdout_fd(), [&](std::string_view line) { r.lines.emplace_back(line); });
    EXPECT_TRUE(read);
    auto status = child->wait();
    EXPECT_TRUE(status) << status.error().display_chain();
    r.status = *status;
    return r;
  }

  fs::path dir_;
};

// Tells whether a process is still running, by its state in /proc. A zombie, state Z, counts as
// ended although nobody has reaped it yet.
bool alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat)
    return false;
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  // The program name stands in parentheses and may itself contain spaces or a ")", so the last ")"
  // is the one that ends it. The state letter follows after one space.
  size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

TEST_F(ChildProcessTest, ArgumentsReachTheChildUnchanged) {
  std::string child = script("args", "printf '%s\\n' \"$@\"\n");
  // A shell that read these would split, substitute, separate commands, strip quotes or expand the
  // star. The empty argument at the end must survive as well and comes back as an empty line.
  std::vector<std::string> args = {"two words", "$(touch pwned)", "a;b|c&", "'\"\\", "*", ""};
  Run r = run({.program = child, .args = args});
  EXPECT_EQ(r.lines, args);
  EXPECT_EQ(r.status, (ExitStatus{0, 0}));
  EXPECT_FALSE(fs::exists(dir_ / "pwned"));
}

TEST_F(ChildProcessTest, ExitCodeAndSignalAreReported) {
  EXPECT_EQ(run({.program = script("three", "exit 3\n")}).status, (ExitStatus{3, 0}));
  // The shell kills itself: $$ is its own process number. A child ended by a signal has no exit
  // code, so that part of the status is nullopt.
  ExitStatus killed = run({.program = script("self", "kill -KILL $$\n")}).status;
  EXPECT_EQ(killed, (ExitStatus{std::nullopt, SIGKILL}));
  EXPECT_EQ(killed.describe(), "signal 9 (Killed)");
  EXPECT_EQ((ExitStatus{1, 0}).describe(), "exit code 1");
}

TEST_F(ChildProcessTest, MissingOrUnrunnableProgramsFailToStart) {
  auto missing = ChildProcess::spawn({.program = (dir_ / "none").string()});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), "Failed to start " + (dir_ / "none").string());
  EXPECT_EQ(missing.error().cause()->display(), "No such file or directory");

  // Passing false leaves the execute permission off, so the file exists but cannot be started.
  auto data = ChildProcess::spawn({.program = script("data", "echo hi\n", false)});
  ASSERT_FALSE(data);
  EXPECT_EQ(data.error().cause()->display(), "Permission denied");

  // A file without "#!" is not handed to a shell.
  fs::path plain = dir_ / "plain";
  std::ofstream(plain) << "touch " << (dir_ / "ran").string() << "\n";
  fs::permissions(plain, fs::perms::owner_all);
  // The kernel refuses such a file with ENOEXEC. execvp would answer that by passing it to
  // /bin/sh, which would create the file "ran"; here the error must come back instead.
  auto no_shell = ChildProcess::spawn({.program = plain.string()});
  ASSERT_FALSE(no_shell);
  EXPECT_EQ(no_shell.error().cause()->display(), "Exec format error");
  EXPECT_FALSE(fs::exists(dir_ / "ran"));

  auto empty = ChildProcess::spawn({.program = ""});
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().display(), "Failed to start ");
}

TEST_F(ChildProcessTest, LinesLoseTheirLineEndsButNotTheirText) {
  std::string child = script("lines", "printf 'one\\r\\ntwo\\n\\r\\n\\nlast\\r'\n");
  // Both CRLF and a lone line feed end a line, and empty lines are kept. The last line has no line
  // feed, so its carriage return is text and stays.
  EXPECT_EQ(run({.program = child}).lines,
            (std::vector<std::string>{"one", "two", "", "", "last\r"}));
  // No output gives no lines at all, and in the next check a line feed at the end does not add an
  // empty line.
  EXPECT_TRUE(run({.program = script("silent", "exit 0\n")}).lines.empty());
  EXPECT_EQ(run({.program = script("one", "printf 'x\\n'\n")}).lines,
            (std::vector<std::string>{"x"}));
}

TEST_F(ChildProcessTest, InvalidUtf8IsReplacedAndLaterLinesStillCome) {
  std::string child =
      script("bytes", "printf 'caf\\xe9\\n\\xff\\xfe ok\\nafter\\n\\xc3\\xa9t\\xc3\\xa9\\n'\n");
  // A lone E9 cannot start a character before a line feed, and FF and FE are never valid in UTF-8,
  // so they give one U+FFFD each. The valid line at the end passes through unchanged.
  EXPECT_EQ(run({.program = child}).lines,
            (std::vector<std::string>{"caf\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD ok", "after",
                                      "\xC3\xA9t\xC3\xA9"}));
}

TEST_F(ChildProcessTest, LinesCutAcrossReadsAreWhole) {
  // 3000 lines of 100 bytes: far beyond one read and one pipe buffer, cut anywhere.
  std::string child = script(
      "many",
      "line=$(printf '%099d' 0)\nfor i in $(seq 1 3000); do printf '%s\\n' \"$line\"; done\n");
  // 99 zeros and a line feed, 3000 times, make 300000 bytes, while a Linux pipe holds 65536 by
  // default. The child therefore has to wait for the reader several times.
  Run r = run({.program = child});
  ASSERT_EQ(r.lines.size(), 3000u);
  for (const std::string &line : r.lines)
    ASSERT_EQ(line, std::string(99, '0'));
}

TEST_F(ChildProcessTest, AnOverlongLineComesInPieces) {
  std::string child = script("long", "head -c 150000 /dev/zero | tr '\\0' a; printf '\\nend\\n'\n");
  Run r = run({.program = child});
  // Two full pieces, the rest, and "end" make four lines. This holds while kMaxLineBytes is at
  // least 50000 and below 75000; for a limit outside that range the 150000 must change too.
  ASSERT_EQ(r.lines.size(), 4u);
  EXPECT_EQ(r.lines[0].size(), kMaxLineBytes);
  EXPECT_EQ(r.lines[1].size(), kMaxLineBytes);
  EXPECT_EQ(r.lines[2].size(), 150000 - 2 * kMaxLineBytes);
  EXPECT_EQ(r.lines[3], "end");
}

TEST_F(ChildProcessTest, TheChildLeadsItsOwnProcessGroup) {
  // Field 5 of /proc/PID/stat is the process group, f[4] when counted from 0. The split is at
  // blanks, so the script's name, which stands in field 2, must not contain any.
  std::string child = script("group", "read -r -a f < /proc/$$/stat; echo \"$$ ${f[4]}\"\n");
  Run own = run({.program = child});
  ASSERT_EQ(own.lines.size(), 1u);
  std::istringstream words(own.lines[0]);
  std::string pid, group;
  words >> pid >> group;
  EXPECT_EQ(pid, group);
  // Without a group of its own the child stays in the group of this test process.
  Run shared = run({.program = child, .own_process_group = false});
  std::istringstream words2(shared.lines[0]);
  words2 >> pid >> group;
  EXPECT_EQ(group, std::to_string(::getpgrp()));
}

TEST_F(ChildProcessTest, EndingTheGroupEndsWhatTheChildStarted) {
  fs::path pid_file = dir_ / "grandchild";
  // $! is the number of the background sleep. The final wait keeps the shell alive, so that there
  // are two processes to end.
  std::string child =
      script("tree", "sleep 60 &\necho $! > " + pid_file.string() + "\necho started\nwait\n");
  auto spawned = ChildProcess::spawn({.program = child, .stdout_mode = ChildStream::Pipe});
  ASSERT_TRUE(spawned);
  std::vector<std::string> lines;
  auto start = std::chrono::steady_clock::now();
  // read_lines blocks until the stream ends, so it runs on a thread of its own while this one
  // sends the signal.
  std::thread reader([&] {
    EXPECT_TRUE(
        read_lines(spawned->stdout_fd(), [&](std::string_view l) { lines.emplace_back(l); }));
  });
  // The shell creates the file before it writes the number, so waiting for the file to exist is
  // not enough.
  while (!fs::exists(pid_file) || fs::file_size(pid_file) == 0)
    std::this_thread::sleep_for(5ms);
  // Leaves the shell time to print "started", which it does only after writing the file.
  std::this_thread::sleep_for(50ms);
  pid_t grandchild = 0;
  std::ifstream(pid_file) >> grandchild;
  ASSERT_TRUE(alive(grandchild));
  spawned->signal_group(SIGTERM);
  reader.join(); // the grandchild held the pipe too: the end of the stream means both ended
  // The limit is far below the 60 seconds of the sleep, so passing it shows that the signal ended
  // the processes and not the clock.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  auto status = spawned->wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->signal, SIGTERM);
  EXPECT_EQ(lines, std::vector<std::string>{"started"});
  // A process closes its files a little before it shows as ended, so up to 200 * 10 ms = 2 s are
  // allowed.
  for (int i = 0; i < 200 && alive(grandchild); ++i)
    std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(alive(grandchild));
}

TEST_F(ChildProcessTest, SignalsIgnoredHereAreNotIgnoredInTheChild) {
  struct sigaction ignore {
  }, old{};
  // An ignored signal stays ignored across exec, unlike a handler, and a shell cannot take that
  // back. Without a reset at the start of the child, the SIGTERM below would do nothing.
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGTERM, &ignore, &old);
  auto child = ChildProcess::spawn({.program = script("waits", "sleep 60\n")});
  ::sigaction(SIGTERM, &old, nullptr);
  // Checked only after the old action is back, so a failed start does not leave SIGTERM ignored
  // for later tests.
  ASSERT_TRUE(child);
  child->signal_group(SIGTERM);
  auto status = child->wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->signal, SIGTERM);
}

TEST_F(ChildProcessTest, OnlyTheStandardStreamsAreInherited) {
  int leaked = ::open("/dev/null", O_RDONLY); // no close-on-exec
  // The descriptor must not be one of the three standard streams, which the child is meant to
  // have.
  ASSERT_GE(leaked, 3);
  std::string child = script("fds", "[ -e /proc/$$/fd/" + std::to_string(leaked) +
                                        " ] && echo open || echo closed\n");
  EXPECT_EQ(run({.program = child}).lines, std::vector<std::string>{"closed"});
  ::close(leaked);
}

TEST_F(ChildProcessTest, StandardInputCanBeNull) {
  std::string child =
      script("stdin", "if read -r line; then echo \"read $line\"; else echo eof; fi\n");
  // With a null input, read sees the end at once. An input inherited from the test could make the
  // script wait.
  EXPECT_EQ(run({.program = child, .stdin_mode = ChildStream::Null}).lines,
            std::vector<std::string>{"eof"});
}

TEST_F(ChildProcessTest, TheStopFlagEndsReadingAPipeThatStaysOpen) {
  auto child = ChildProcess::spawn(
      {.program = script("holds", "echo first\nsleep 60\n"), .stdout_mode = ChildStream::Pipe});
  ASSERT_TRUE(child);
  std::atomic<bool> stop{false};
  std::vector<std::string> lines;
  auto start = std::chrono::steady_clock::now();
  // The flag is set from inside the callback, after the first line. The child keeps its end of the
  // pipe open for another 60 seconds, so the flag must end the reading, and read_lines must report
  // that as success.
  auto read = read_lines(
      child->stdout_fd(),
      [&](std::string_view l) {
        lines.emplace_back(l);
        stop = true;
      },
      &stop);
  EXPECT_TRUE(read);
  EXPECT_EQ(lines, std::vector<std::string>{"first"});
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  // Dropping the handle ends the child and reaps it.
  pid_t pid = child->pid();
  { ChildProcess dropped = std::move(*child); }
  // The process is either gone from /proc or a zombie here; alive() says false for both.
  EXPECT_FALSE(alive(pid));
}

TEST_F(ChildProcessTest, TryWaitSeesTheEnd) {
  auto child = ChildProcess::spawn({.program = script("brief", "exit 7\n")});
  ASSERT_TRUE(child);
  std::optional<ExitStatus> status;
  // try_wait returns an empty optional while the child runs, which is not an error. The loop gives
  // up after 500 * 5 ms = 2.5 s.
  for (int i = 0; i < 500 && !status; ++i) {
    auto polled = child->try_wait();
    ASSERT_TRUE(polled);
    status = *polled;
    if (!status)
      std::this_thread::sleep_for(5ms);
  }
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, (ExitStatus{7, 0}));
  // An exit status can be collected once only, so a wait after a successful try_wait is an error.
  EXPECT_FALSE(child->wait()); // already waited for
}

// The fork road of a child that dies with its parent keeps every promise of the spawn
// road: the argument vector, the three streams only, its own group, default signals, the
// error of a program that cannot start, and no child left behind by a failed start.
TEST_F(ChildProcessTest, AChildThatDiesWithItsParentStartsLikeAnyOther) {
  std::string args_child = script("args", "printf '%s\\n' \"$@\"\n");
  std::vector<std::string> args = {"two words", "$(touch pwned)", "'\"\\", ""};
  Run r = run({.program = args_child, .args = args, .die_with_parent = true});
  EXPECT_EQ(r.lines, args);
  EXPECT_EQ(r.status, (ExitStatus{0, 0}));

  // The same kind of descriptor as in the test of the standard streams, opened before the spawn so
  // that the child could inherit it.
  int leaked = ::open("/dev/null", O_RDONLY); // no close-on-exec
  // ls lists the shell's descriptors, one a line; a pipeline would have the shell hold
  // its pipes while ls reads them. The shell keeps its script open on a high descriptor
  // of its own; nothing of ours.
  std::string fds = script("fds", "ls /proc/$$/fd\n");
  Run listed = run({.program = fds, .die_with_parent = true});
  ::close(leaked);
  std::vector<int> open_fds;
  for (const auto &line : listed.lines)
    open_fds.push_back(std::stoi(line));
  // ls sorts its output as text, where 255 comes before 3, so the numbers are sorted again by
  // value.
  std::sort(open_fds.begin(), open_fds.end());
  ASSERT_GE(open_fds.size(), 3u);
  EXPECT_EQ(std::vector<int>(open_fds.begin(), open_fds.begin() + 3), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(std::count(open_fds.begin(), open_fds.end(), leaked), 0)
      << ::testing::PrintToString(open_fds);
  // Lets the shell's own high descriptor pass while refusing a low one that came from this
  // process.
  EXPECT_TRUE(std::all_of(open_fds.begin() + 3, open_fds.end(), [](int fd) { return fd >= 10; }))
      << ::testing::PrintToString(open_fds);

  std::string group = script("group", "read -r -a f < /proc/$$/stat; echo \"$$ ${f[4]}\"\n");
  Run own = run({.program = group, .die_with_parent = true});
  ASSERT_EQ(own.lines.size(), 1u);
  std::istringstream words(own.lines[0]);
  std::string pid, pgrp;
  words >> pid >> pgrp;
  EXPECT_EQ(pid, pgrp);

  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGTERM, &ignore, &old);
  // Started while SIGTERM is ignored here, so the next signal also checks that this road restores
  // the default action.
  auto waits =
      ChildProcess::spawn({.program = script("waits", "sleep 60\n"), .die_with_parent = true});
  ::sigaction(SIGTERM, &old, nullptr);
  ASSERT_TRUE(waits);
  waits->signal_group(SIGTERM);
  EXPECT_EQ(waits->wait()->signal, SIGTERM);

  auto missing =
      ChildProcess::spawn({.program = (dir_ / "none").string(), .die_with_parent = true});
  // A forked child finds out that exec failed only after the fork, yet the error must still come
  // back from spawn itself and not as an exit code.
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), "Failed to start " + (dir_ / "none").string());
  EXPECT_EQ(missing.error().cause()->display(), "No such file or directory");
  auto data =
      ChildProcess::spawn({.program = script("data", "echo hi\n", false), .die_with_parent = true});
  ASSERT_FALSE(data);
  EXPECT_EQ(data.error().cause()->display(), "Permission denied");
  // The failed starts were reaped: this process has no child left.
  std::ifstream children("/proc/self/task/" + std::to_string(::gettid()) + "/children");
  // The kernel lists here the children that this thread started. The earlier ones have all been
  // waited for, so anything left would come from one of the two failed starts.
  std::string listed_children((std::istreambuf_iterator<char>(children)), {});
  EXPECT_EQ(listed_children, "");

  // The name has no slash, so it is found only because search_path asks for a look through PATH.
  auto searched =
      ChildProcess::spawn({.program = "true", .search_path = true, .die_with_parent = true});
  ASSERT_TRUE(searched) << searched.error().display_chain();
  EXPECT_EQ(searched->wait()->code, 0);
}

TEST_F(ChildProcessTest, StandardInputAndOutputCanBothBePipes) {
  std::string child = script("echo", "while read -r l; do echo \"got $l\"; done; echo end\n");
  // Runs once for each way of starting a child; the value of dies is printed with a failure.
  for (bool dies : {false, true}) {
    auto spawned = ChildProcess::spawn({.program = child,
                                        .stdin_mode = ChildStream::Pipe,
                                        .stdout_mode = ChildStream::Pipe,
                                        .die_with_parent = dies});
    ASSERT_TRUE(spawned) << spawned.error().display_chain();
    ASSERT_GE(spawned->stdin_fd(), 0);
    std::string input = "a\nb c\n";
    // Six bytes fit into an empty pipe, so writing them before anything reads cannot block.
    ASSERT_EQ(::write(spawned->stdin_fd(), input.data(), input.size()),
              static_cast<ssize_t>(input.size()));
    spawned->close_stdin(); // the child reads the end of its input and ends
    std::vector<std::string> lines;
    ASSERT_TRUE(
        read_lines(spawned->stdout_fd(), [&](std::string_view l) { lines.emplace_back(l); }));
    EXPECT_EQ(lines, (std::vector<std::string>{"got a", "got b c", "end"})) << dies;
    EXPECT_EQ(*spawned->wait(), (ExitStatus{0, 0}));
  }
}

TEST_F(ChildProcessTest, TakenPipeEndsBelongToTheCaller) {
  // exec replaces the shell with cat, so only one process holds the pipe ends and it ends as soon
  // as its input does.
  auto spawned = ChildProcess::spawn({.program = script("cat", "exec cat\n"),
                                      .stdin_mode = ChildStream::Pipe,
                                      .stdout_mode = ChildStream::Pipe,
                                      .die_with_parent = true});
  ASSERT_TRUE(spawned);
  // Taking an end hands over the duty to close it. The handle then reports -1, and taking the same
  // end again also gives -1.
  int to = spawned->take_stdin_fd(), from = spawned->take_stdout_fd();
  EXPECT_EQ(spawned->stdin_fd(), -1);
  EXPECT_EQ(spawned->stdout_fd(), -1);
  EXPECT_EQ(spawned->take_stdin_fd(), -1);
  ASSERT_EQ(::write(to, "x\n", 2), 2);
  char echoed[2] = {};
  // cat passes on the two bytes in one write, and a pipe keeps so small a write whole, so one read
  // gets both.
  ASSERT_EQ(::read(from, echoed, 2), 2);
  EXPECT_EQ(std::string(echoed, 2), "x\n");
  ::close(to); // our end, closed by us: cat ends
  EXPECT_EQ(*spawned->wait(), (ExitStatus{0, 0}));
  ::close(from);
}

// The system sends the signal when the thread that started the child ends, so such
// children are started from a thread that lives as long as the process.
TEST_F(ChildProcessTest, AChildDiesWithTheThreadThatStartedIt) {
  // Lives outside the thread, so the handle is still there once the thread has ended.
  std::optional<ChildProcess> child;
  std::thread starter([&] {
    // exec: the signal reaches the child alone, so no grandchild of it may keep this
    // process's standard output open after the test.
    auto spawned = ChildProcess::spawn(
        {.program = script("waits", "exec sleep 60\n"), .die_with_parent = true});
    ASSERT_TRUE(spawned);
    // Moved out before the thread ends. Left in the local variable, the handle would end the child
    // when dropped, and the test would show nothing about the signal.
    child.emplace(std::move(*spawned));
  });
  starter.join();
  ASSERT_TRUE(child);
  auto status = child->wait_for(10s);
  // The outer check is for an error and the inner one for time running out: an empty optional
  // means that the child still runs.
  ASSERT_TRUE(status);
  ASSERT_TRUE(*status) << "the child outlived the thread that started it";
  EXPECT_EQ((*status)->signal, SIGKILL);
}

TEST_F(ChildProcessTest, WaitForSeesTheEndOrGivesUp) {
  auto child = ChildProcess::spawn({.program = script("waits", "sleep 60\n")});
  ASSERT_TRUE(child);
  auto start = std::chrono::steady_clock::now();
  auto running = child->wait_for(50ms);
  ASSERT_TRUE(running);
  // Running out of time is a normal result with an empty optional, and the child is left running
  // for the next steps.
  EXPECT_FALSE(*running);
  // The lower bound catches a wait that returns at once without using its time.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
  child->signal_group(SIGTERM);
  auto ended = child->wait_for(10s);
  ASSERT_TRUE(ended && *ended);
  EXPECT_EQ((*ended)->signal, SIGTERM);
  EXPECT_FALSE(child->wait_for(1ms)); // already waited for

  auto brief = ChildProcess::spawn({.program = script("brief", "exit 7\n")});
  ASSERT_TRUE(brief);
  auto seven = brief->wait_for(10s);
  ASSERT_TRUE(seven && *seven);
  EXPECT_EQ(**seven, (ExitStatus{7, 0}));
}

// A folder and an environment of the child's own, both ways of starting it: the child
// sees them, its program is found from them, and this process keeps its own.
TEST_F(ChildProcessTest, AChildStartsInItsOwnFolderWithItsOwnEnvironment) {
  // The blank, quote, ampersand, semicolon and dollar sign would break the path if a shell ever
  // read it.
  fs::path work = dir_ / "work \"&; $x";
  fs::create_directories(work / "bin");
  fs::create_directories(dir_ / "elsewhere");
  // Each tool says which it is, where it runs and what it was given.
  const std::pair<fs::path, const char *> tools[] = {{work / "tool", "work"},
                                                     {work / "bin" / "tool", "bin"},
                                                     {dir_ / "elsewhere" / "tool", "elsewhere"}};
  for (const auto &[tool, label] : tools) {
    // Each tool prints three lines: its label, its folder, and QS_ONLY, HOME and PATH joined by
    // bars. It uses shell builtins alone, so it works even when PATH holds nothing but a test
    // folder.
    std::ofstream(tool) << "#!/bin/bash\necho " << label << "\npwd\n"
                        << "printf '%s|%s|%s\\n' \"$QS_ONLY\" \"${HOME-none}\" \"$PATH\"\n";
    fs::permissions(tool, fs::perms::owner_all);
  }
  const std::string here = fs::current_path().string();
  const char *home = ::getenv("HOME");
  struct Row {
    const char *name;
    ChildSpec spec;
    std::vector<std::string> lines; // what the child printed
  };
  // The value with a blank and an equals sign checks that only the first equals sign divides name
  // and value. HOME is left out, so ${HOME-none} prints none.
  const EnvPairs env = {{"QS_ONLY", "a b=c"}, {"PATH", (dir_ / "elsewhere").string()}};
  // What a child with the inherited environment prints: QS_ONLY is expected to be unset here, so
  // nothing stands before the first bar.
  const std::string inherited = std::string("|") + (home ? home : "none") + "|" + ::getenv("PATH");
  // The rows differ in where the program is found: relative to the working folder, on the PATH of
  // the child, or through a relative PATH entry that counts from the working folder. A row without
  // a working folder expects the current one.
  const Row rows[] = {
      {"RelativeProgramFromTheFolder",
       {.program = "./tool", .working_folder = work.string()},
       {"work", work.string(), inherited}},
      {"OwnEnvironmentOnly",
       {.program = "./tool", .working_folder = work.string(), .environment = env},
       {"work", work.string(), "a b=c|none|" + env[1].second}},
      {"SearchedOnTheChildsPath",
       {.program = "tool", .search_path = true, .environment = env},
       {"elsewhere", here, "a b=c|none|" + env[1].second}},
      {"RelativePathFolderFromTheWorkingFolder",
       {.program = "tool",
        .search_path = true,
        .working_folder = work.string(),
        .environment = EnvPairs{{"PATH", "bin"}}},
       {"bin", work.string(), "|none|bin"}},
  };
  for (const Row &row : rows) {
    for (bool dies : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (dies ? " dying with its parent" : ""));
      // A copy, so that both rounds start from the same row.
      ChildSpec spec = row.spec;
      spec.die_with_parent = dies;
      Run r = run(spec);
      EXPECT_EQ(r.status, (ExitStatus{0, 0}));
      ASSERT_EQ(r.lines.size(), 3u);
      EXPECT_EQ(r.lines, row.lines);
    }
  }
  // The folder is set for the child alone; changing it in this process would affect all its
  // threads.
  EXPECT_EQ(fs::current_path().string(), here);

  // The parent's PATH is not searched for a child with a PATH of its own.
  auto not_on_its_path =
      ChildProcess::spawn({.program = "true", .search_path = true, .environment = env});
  // The child's PATH holds only the elsewhere folder, which has no program called true.
  ASSERT_FALSE(not_on_its_path);
  EXPECT_EQ(not_on_its_path.error().cause()->display(), "No such file or directory");
}

TEST_F(ChildProcessTest, AFolderTheChildCannotEnterIsNamed) {
  std::string child = script("true", "exit 0\n");
  // A regular file exists but cannot be entered, which gives a different reason from a folder that
  // is missing.
  std::ofstream(dir_ / "file") << "x";
  struct Row {
    fs::path folder;
    const char *why;
  };
  for (const Row &row : {Row{dir_ / "missing", "No such file or directory"},
                         Row{dir_ / "file", "Not a directory"}}) {
    for (bool dies : {false, true}) {
      SCOPED_TRACE(row.folder.string());
      auto started = ChildProcess::spawn(
          {.program = child, .die_with_parent = dies, .working_folder = row.folder.string()});
      ASSERT_FALSE(started);
      // The program exists and can run, so the message must name the folder, or the reason would
      // seem to be about the program.
      EXPECT_EQ(started.error().display_line(), "Failed to start " + child +
                                                    ": cannot enter the folder " +
                                                    row.folder.string() + ": " + row.why);
    }
  }
}

// With SIGCHLD ignored the system reaps children itself: the handle forgets its child
// rather than signal a number that may name another process by then.
TEST_F(ChildProcessTest, AChildTheSystemReapedIsForgotten) {
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGCHLD, &ignore, &old);
  auto child = ChildProcess::spawn({.program = script("brief", "exit 0\n")});
  ASSERT_TRUE(child);
  // With SIGCHLD ignored the exit status is thrown away, so waiting finds no child and fails with
  // ECHILD.
  auto status = child->wait();
  ::sigaction(SIGCHLD, &old, nullptr);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().cause()->display(), "No child processes");
  // With -1 in place of the old number, the handle no longer refers to any process.
  EXPECT_EQ(child->pid(), -1);
}

} // namespace
} // namespace kestrine::platform
