// quillstone-chm-writer: our HTML Help compiler, behind the contract of hhc.exe.
//
//   quillstone-chm-writer /docs/Output/Html/Help.hhp
//     -> "Writing CHM /docs/Output/Chm/Help.chm", then "Compiled 412 files into ... (1.2 MB)";
//        exit status 1 when the help file was written, 0 when it was not (as hhc.exe)
//
// The help file is written to ".qs-chmw-<pid>.chm" beside it and renamed into place only
// when it is whole, so a failed or interrupted run leaves the earlier file as it was;
// SIGTERM, SIGINT and SIGHUP remove the temporary file.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "quillstone/render/chm/help_file_writer.h"
#include "support/write_all.h"

namespace {

namespace chm = quillstone::render::chm;
constexpr int kCompiled = 1, kNotCompiled = 0;

char g_temporary[4096];

void remove_temporary_and_die(int sig) {
  if (g_temporary[0])
    ::unlink(g_temporary);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void say(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

kestrine::Result<std::string> read_file(const std::string &path) {
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (!f)
    return kestrine::fail("Can't open the project file {}: {}", path, std::strerror(errno));
  std::string text;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    text.append(buffer, n);
  bool failed = std::ferror(f);
  std::fclose(f);
  if (failed)
    return kestrine::fail("Can't read the project file {}", path);
  return text;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    say("usage: quillstone-chm-writer <project file (.hhp)>");
    return kNotCompiled;
  }
  namespace fs = std::filesystem;
  std::string project_path = argv[1];
  auto text = read_file(project_path);
  if (!text) {
    say(text.error().display());
    return kNotCompiled;
  }
  auto project = chm::parse_help_project(*text);
  if (!project) {
    say(project.error().display() + " (" + project_path + ")");
    return kNotCompiled;
  }
  std::error_code ec;
  fs::path folder = fs::absolute(fs::path(project_path), ec).parent_path();
  fs::path compiled = project->compiled_file;
  if (compiled.is_relative())
    compiled = folder / compiled;
  say("Writing CHM " + compiled.string());

  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  auto bytes = chm::compile_help_file(*project, folder.string(), say, threads);
  if (!bytes) {
    say("Error: " + bytes.error().display());
    return kNotCompiled;
  }
  std::string temporary =
      (compiled.parent_path() / (".qs-chmw-" + std::to_string(::getpid()) + ".chm")).string();
  if (temporary.size() < sizeof g_temporary)
    std::memcpy(g_temporary, temporary.c_str(), temporary.size() + 1);
  for (int sig : {SIGTERM, SIGINT, SIGHUP})
    ::signal(sig, remove_temporary_and_die);
  if (int error = kestrine::write_then_rename(temporary, compiled.string(), *bytes, 0666);
      error != 0) {
    say("Cannot write the help file " + compiled.string() + ": " + std::strerror(error));
    return kNotCompiled;
  }
  g_temporary[0] = '\0';
  say("Compiled " + compiled.string() + " (" + std::to_string(bytes->size()) + " bytes)");
  return kCompiled;
}
