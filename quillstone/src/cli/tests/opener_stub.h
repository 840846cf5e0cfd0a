// A stand-in for the desktop's opener: an `xdg-open` script first on PATH that writes
// the number of its arguments and each argument, one a line, to "opened" beside itself,
// and ends with a chosen status.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace quillstone::testing {

class OpenerStub {
public:
  /// Installs the stub in `dir/bin` and puts that folder first on PATH for this process
  /// and the programs it starts; the old PATH comes back when the stub goes.
  explicit OpenerStub(const std::filesystem::path &dir, int status = 0) : bin_(dir / "bin") {
    std::filesystem::create_directories(bin_);
    std::ofstream(bin_ / "xdg-open")
        << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$(dirname \"$0\")/opened\"\nexit " << status
        << "\n";
    ::chmod((bin_ / "xdg-open").c_str(), 0755);
    const char *path = std::getenv("PATH");
    old_path_ = path ? path : "";
    ::setenv("PATH", (bin_.string() + ":" + old_path_).c_str(), 1);
  }
  ~OpenerStub() { ::setenv("PATH", old_path_.c_str(), 1); }
  OpenerStub(const OpenerStub &) = delete;
  OpenerStub &operator=(const OpenerStub &) = delete;

  /// What the stub was called with ("1\n/path\n"); none when it never ran.
  std::optional<std::string> calls() const {
    std::ifstream in(bin_ / "opened");
    if (!in)
      return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

private:
  std::filesystem::path bin_;
  std::string old_path_;
};

} // namespace quillstone::testing
