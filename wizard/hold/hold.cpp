// hold: runs a program in the terminal it was started in, then waits for Enter, so that a
// terminal opened for the program stays open over its output.
//
//   hold /opt/quillstone/bin/quillstone build --manifest-path /p/Doc.qsproj --open
//
// The program and its arguments are passed on as they are (no shell reads them). Ctrl-C
// reaches the program and not this one while it runs. The exit code is the program's
// (128 + the signal that ended it; 127 when it could not start).
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "kestrine/platform/child_process.h"

namespace {

constexpr int kCannotStart = 127;
constexpr int kUsage = 2;

// Reads standard input up to the end of a line or of the input.
void WaitForEnter() {
  int c = 0;
  do {
    c = std::getchar();
  } while (c != '\n' && c != EOF);
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fputs("Usage: hold <program> [<argument>...]\n"
               "Runs the program, then waits for Enter.\n",
               stderr);
    return kUsage;
  }
  std::string program = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGQUIT, SIG_IGN);
  int code = kCannotStart;
  auto child = kestrine::platform::ChildProcess::spawn(
      {.program = program, .args = args, .own_process_group = false, .search_path = true});
  if (!child) {
    std::fprintf(stderr, "%s\n", child.error().display_line().c_str());
  } else if (auto status = child->wait(); !status) {
    std::fprintf(stderr, "%s\n", status.error().display_line().c_str());
  } else {
    code = status->code ? *status->code : 128 + status->signal;
    std::printf("\n%s ended with %s.\n", program.c_str(), status->describe().c_str());
  }
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGQUIT, SIG_DFL);
  std::fputs("Press Enter to close this window.", stdout);
  std::fflush(stdout);
  WaitForEnter();
  return code;
}
