// `kestrine-probe msbuild`: evaluate or scan MSBuild project files.
//
//   kestrine-probe msbuild eval --config Release --platform Win32 [--env FILE] App.dproj
//     prints the evaluated properties as a JSON object in evaluation order; FILE holds
//     NAME=VALUE lines (as `set` prints them) used as the environment.
//   kestrine-probe msbuild scan DIR
//     loads every .groupproj and .dproj below DIR, evaluates each project for each of its
//     configurations and platforms, prints every warning; exit status 1 when there is one.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "kestrine/env/set_script.h"
#include "kestrine/msbuild/project_model.h"
#include "kestrine/msbuild/property_eval.h"
#include "support/log.h"
#include "probe_args.h"

namespace {

using namespace kestrine;
using namespace kestrine::msbuild;

// Keeps warnings and errors in order for the command to print.
class WarningSink final : public LogSink {
public:
  // The level limit is stated here and again in enabled(); a change to what is collected has to
  // keep the two in agreement.
  Level max_level() const override { return Level::Warn; }
  bool enabled(Level level, std::string_view) const override { return level <= Level::Warn; }
  // Only the message text is kept, so a reader of the list can no longer tell a warning from an
  // error. The lock covers the list against a concurrent write or take.
  void write(const LogEvent &event) override {
    std::lock_guard lock(mu_);
    messages_.push_back(event.message);
  }
  // Hands over the collected messages and leaves an empty list, so each message is returned once
  // and the next call starts with what was logged in between.
  std::vector<std::string> take() {
    std::lock_guard lock(mu_);
    return std::exchange(messages_, {});
  }

private:
  std::mutex mu_;
  std::vector<std::string> messages_;
};

int msbuild_usage(std::string_view problem) {
  std::fprintf(stderr,
               "kestrine-probe msbuild: %.*s\nusage: kestrine-probe msbuild eval --config NAME "
               "--platform NAME [--env FILE] FILE.dproj\n       kestrine-probe msbuild scan DIR\n",
               static_cast<int>(problem.size()), problem.data());
  return 2;
}

// Reads, parses and evaluates one project; the first step that fails gives its error as the
// result. Both subcommands go through here, and warnings do not appear in the result but reach
// whatever log sink the caller has installed.
Result<PropertyMap> evaluate(const HostProjectFileSystem &fs, const std::string &path,
                             std::string_view config, std::string_view platform,
                             const env::EnvVarMap &environment) {
  auto text = fs.read_text(path);
  if (!text)
    return std::unexpected(text.error());
  auto doc = XmlDocument::parse(*text);
  if (!doc)
    return std::unexpected(doc.error());
  // The configuration and platform enter as globals, kept apart from the environment map, so the
  // same file can be evaluated again with another pair.
  env::EnvVarMap globals;
  globals.insert("Config", std::string(config));
  globals.insert("Platform", std::string(platform));
  PropertyEvalInput input{path, fs, std::move(globals), environment};
  return evaluate_properties(std::move(*doc), input);
}

// Warnings and errors go to stderr and only the JSON object to stdout, so the output can be piped
// into a JSON reader even when the project gives warnings.
int run_eval(int argc, char **argv) {
  std::string config, platform, env_file, project;
  CLI::App app{"Evaluate a project file's properties", "kestrine-probe msbuild eval"};
  app.add_option("--config", config, "Configuration, e.g. Release")->required();
  app.add_option("--platform", platform, "Platform, e.g. Win32")->required();
  app.add_option("--env", env_file, "NAME=VALUE lines used as the environment");
  app.add_option("FILE", project, "The .dproj file")->required();
  // A status of 0 or more means that parsing has settled the outcome and is the exit status to
  // return; a negative one means carry on.
  if (int status = probe::parse_probe_args(app, argc, argv); status >= 0)
    return status;

  HostProjectFileSystem fs;
  // Stays empty without --env; the variables of the running process are not copied in here.
  env::EnvVarMap environment;
  if (!env_file.empty()) {
    auto text = fs.read_text(env_file);
    if (!text) {
      std::fprintf(stderr, "kestrine-probe msbuild: %s\n", text.error().display().c_str());
      return 1;
    }
    environment = env::parse_set_output(*text);
  }
  // The sink is installed just around the evaluation. The local shared pointer keeps it alive
  // after the log lets go of it, so its messages can still be read below.
  auto sink = std::make_shared<WarningSink>();
  set_log_sink(sink);
  auto props = evaluate(fs, project, config, platform, environment);
  set_log_sink(nullptr);
  // Printed before the result is checked, so that a failed evaluation still shows the warnings
  // that led up to it.
  for (const auto &warning : sink->take())
    std::fprintf(stderr, "warning: %s\n", warning.c_str());
  if (!props) {
    std::fprintf(stderr, "kestrine-probe msbuild: %s: %s\n", project.c_str(),
                 props.error().display().c_str());
    return 1;
  }
  // The ordered JSON type keeps insertion order, which preserves the evaluation order of the
  // properties; the plain nlohmann::json object would sort them by name.
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const auto &[name, value] : *props)
    out[name.str()] = value;
  // With the replace handler, bytes that are not valid UTF-8 become replacement characters; the
  // default handler would throw on them.
  std::puts(out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
  return 0;
}

// A file that cannot be read, parsed or evaluated counts as a warning and the scan goes on with
// the next one. Only a failure to walk the folder ends the scan early.
int run_scan(int argc, char **argv) {
  std::string dir;
  CLI::App app{"Load and evaluate every project file below a folder",
               "kestrine-probe msbuild scan"};
  app.add_option("DIR", dir, "The folder")->required();
  if (int status = probe::parse_probe_args(app, argc, argv); status >= 0)
    return status;
  std::error_code ec;
  std::vector<std::string> files;
  // The error_code forms of the constructor and of increment report a failure through ec instead
  // of throwing. Either failure ends the loop, and the check below then drops the partial list.
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file(ec) && project_file_kind_from_path(it->path().string()))
      files.push_back(it->path().string());
  if (ec) {
    std::fprintf(stderr, "kestrine-probe msbuild: cannot scan %s: %s\n", dir.c_str(),
                 ec.message().c_str());
    return 1;
  }
  // Directory iteration has no specified order; sorting makes the report the same from run to run.
  std::sort(files.begin(), files.end());

  HostProjectFileSystem fs;
  env::EnvVarMap environment;
  auto sink = std::make_shared<WarningSink>();
  set_log_sink(sink);
  size_t groups = 0, projects = 0, evaluations = 0, warnings = 0;
  auto report = [&](const std::string &where, const std::string &message) {
    std::printf("warning: %s: %s\n", where.c_str(), message.c_str());
    ++warnings;
  };
  for (const auto &file : files) {
    auto text = fs.read_text(file);
    if (!text) {
      report(file, text.error().display());
      continue;
    }
    // Dereferencing without a check relies on the walk above, which kept only paths for which this
    // function gives a kind.
    if (*project_file_kind_from_path(file) == ProjectFileKind::ProjectGroup) {
      ++groups;
      auto group = project_model::parse_project_group(*text);
      if (!group)
        report(file, group.error().display());
      continue;
    }
    ++projects;
    auto model = project_model::parse_project(*text);
    if (!model) {
      report(file, model.error().display());
      continue;
    }
    // A project that lists no configurations or no platforms is evaluated with its single default
    // value instead, so the loops below run at least once. Two configurations and three platforms
    // give 6 evaluations; no configurations and three platforms give 3.
    std::vector<std::string> configs = model->configurations;
    if (configs.empty())
      configs.push_back(model->config);
    std::vector<std::string> platforms = model->platforms;
    if (platforms.empty())
      platforms.push_back(model->platform);
    for (const auto &config : configs) {
      for (const auto &platform : platforms) {
        ++evaluations;
        auto props = evaluate(fs, file, config, platform, environment);
        std::string where = fmt::format("{} ({}|{})", file, config, platform);
        if (!props)
          report(where, props.error().display());
        // Emptying the sink after each evaluation ties its messages to this configuration and
        // platform; draining it only at the end would lose that link.
        for (const auto &warning : sink->take())
          report(where, warning);
      }
    }
  }
  set_log_sink(nullptr);
  std::printf("scanned %zu project groups and %zu projects in %zu evaluations: %zu warnings\n",
              groups, projects, evaluations, warnings);
  // The count includes read, parse and evaluation failures as well as logged messages, since all
  // of them pass through report.
  return warnings == 0 ? 0 : 1;
}

} // namespace

// argv[0] is the subcommand here, not a program name, because main has already removed the leading
// arguments. It is dropped in turn before run_eval or run_scan parses the rest.
int run_msbuild_command(int argc, char **argv) {
  if (argc < 1)
    return msbuild_usage("missing subcommand");
  std::string_view sub = argv[0];
  if (sub == "eval")
    return run_eval(argc - 1, argv + 1);
  if (sub == "scan")
    return run_scan(argc - 1, argv + 1);
  return msbuild_usage(fmt::format("unknown subcommand '{}'", sub));
}
