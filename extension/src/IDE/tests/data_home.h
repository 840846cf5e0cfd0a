// A private user data folder for a test: XDG_DATA_HOME points into a fresh temporary
// folder, HOME and XDG_DATA_HOME come back as they were afterwards.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fennick/testing/fake_ide.h"

namespace quillstone::testing {

class ScopedDataHome {
public:
  ScopedDataHome() : saved_xdg_(Get("XDG_DATA_HOME")), saved_home_(Get("HOME")) {
    static int serial = 0;
    root_ = std::filesystem::temp_directory_path() /
            ("quillstone-ide-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    std::filesystem::create_directories(root_);
    ::setenv("XDG_DATA_HOME", root_.c_str(), 1);
  }
  ~ScopedDataHome() {
    Restore("XDG_DATA_HOME", saved_xdg_);
    Restore("HOME", saved_home_);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  const std::filesystem::path &root() const { return root_; }
  /// The product's folder below it, with a trailing "/".
  std::string base() const { return root_.string() + "/Corvane/Quillstone/6.0/"; }

private:
  static std::optional<std::string> Get(const char *name) {
    const char *value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }
  static void Restore(const char *name, const std::optional<std::string> &value) {
    value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
  }
  std::optional<std::string> saved_xdg_, saved_home_;
  std::filesystem::path root_;
};

inline std::string ReadFile(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteFile(const std::filesystem::path &path, const std::string &text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

/// A project group of projects that name only their files.
inline fennick::testing::ProjectGroupSpec GroupOf(std::string file,
                                                  const std::vector<std::string> &projects) {
  fennick::testing::ProjectGroupSpec group;
  group.file_name = std::move(file);
  for (const auto &project : projects) {
    fennick::testing::ProjectSpec spec;
    spec.file_name = project;
    group.projects.push_back(std::move(spec));
  }
  return group;
}

} // namespace quillstone::testing
