// `kestrine-probe parse [--compiler NAME] [--platform NAME] [-D SYMBOL]... [-I DIR]...
// [--tree] [--stats] [--bodies] FILE...`: parses whole files as the editor does (syntax
// tree built, routine bodies skipped; with --bodies every routine body is parsed into
// statements, as a parse towards a cursor at the end of the unit would) and prints every
// syntax diagnostic, 1-based:
//
//   Source/Foo.pas:12:5: E2029 'Semicolon' expected but identifier 'B' found
//
// Includes are found next to the unit and in the -I folders. --tree prints each tree;
// every tree is checked (subtree lengths, parent offsets) either way. The run ends with
// "files N, lines N, bytes N, syntax errors N, MB/s X"; with --stats one such line per
// file comes first. Exit status 1 when a syntax error or tree fault occurred or a file
// could not be read, 2 for bad arguments. Version and platform names are those of the
// toolchain tables (Delphi11, Win32); the defaults are Delphi12 and Win32.
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "kestrine/parser/loose_sources.h"
#include "kestrine/parser/parser.h"
#include "kestrine/source/line_map.h"

namespace {

constexpr std::string_view kUsage =
    "usage: kestrine-probe parse [--compiler NAME] [--platform NAME] [-D SYMBOL]... [-I DIR]... "
    "[--tree] [--stats] [--bodies] FILE...\n";

int parse_usage(std::string_view problem) {
  fmt::print(stderr, "kestrine-probe parse: {}\n{}", problem, kUsage);
  return 2;
}

bool ends_with_ci(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size())
    return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    char a = s[s.size() - suffix.size() + i];
    if (a >= 'A' && a <= 'Z')
      a = static_cast<char>(a + 32);
    if (a != suffix[i])
      return false;
  }
  return true;
}

struct Counts {
  uint64_t files = 0, lines = 0, bytes = 0, syntax = 0, semantic = 0;
  double seconds = 0;
  std::string line() const {
    double mb = static_cast<double>(bytes) / (1024.0 * 1024.0);
    // Diagnostics of semantic analysis are counted apart, shown once there are any.
    std::string semantic_part =
        semantic > 0 ? fmt::format(", semantic {}", semantic) : std::string();
    return fmt::format("files {}, lines {}, bytes {}, syntax errors {}{}, MB/s {:.1f}", files,
                       lines, bytes, syntax, semantic_part, seconds > 0 ? mb / seconds : 0.0);
  }
};

} // namespace

int run_parse_command(int argc, char **argv) {
  using namespace kestrine;
  types::CompilerOptions options = LooseSources::default_options();
  std::vector<std::string> include_dirs, files;
  bool print_tree = false, stats = false, bodies = false;
  for (int i = 0; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto value = [&](std::string_view name) -> std::optional<std::string_view> {
      if (i + 1 >= argc)
        return std::nullopt;
      (void)name;
      return std::string_view(argv[++i]);
    };
    if (arg == "--compiler") {
      auto v = value(arg);
      if (!v)
        return parse_usage("--compiler needs a version name");
      auto version = env::compiler_version_from_name(*v);
      if (!version)
        return parse_usage(fmt::format("unknown compiler version '{}'", *v));
      options.version = *version;
    } else if (arg == "--platform") {
      auto v = value(arg);
      if (!v)
        return parse_usage("--platform needs a platform name");
      auto platform = env::platform_from_name(*v);
      if (!platform)
        return parse_usage(fmt::format("unknown platform '{}'", *v));
      options.platform = *platform;
    } else if (arg == "-D" || arg == "-I") {
      auto v = value(arg);
      if (!v)
        return parse_usage(fmt::format("{} needs an argument", arg));
      if (arg == "-D")
        options.conditional_defines.emplace_back(*v);
      else
        include_dirs.emplace_back(*v);
    } else if (arg.starts_with("-D") && arg.size() > 2) {
      options.conditional_defines.emplace_back(arg.substr(2));
    } else if (arg.starts_with("-I") && arg.size() > 2) {
      include_dirs.emplace_back(arg.substr(2));
    } else if (arg == "--tree") {
      print_tree = true;
    } else if (arg == "--stats") {
      stats = true;
    } else if (arg == "--bodies") {
      bodies = true;
    } else if (arg.starts_with("-")) {
      return parse_usage(fmt::format("unknown option {}", arg));
    } else {
      files.emplace_back(arg);
    }
  }
  if (files.empty())
    return parse_usage("no files given");
  if (!env::available_in(options.version, options.platform))
    fmt::print(stderr,
               "kestrine-probe parse: note: {} has no {} platform; no symbols are predefined\n",
               env::name(options.version), env::name(options.platform));

  Counts total;
  bool failed = false;
  // One database for all files: the units they use are parsed once.
  LooseSources store;
  for (const std::string &path : files) {
    Result<SourceFile> file = store.open(path);
    std::optional<std::string_view> text = file ? store.text(*file) : std::nullopt;
    if (!text) {
      fmt::print("{}: cannot read the file\n", path);
      failed = true;
      continue;
    }
    if (text->size() > kMaxMainFileLength) {
      fmt::print("{}: file too large to parse\n", path);
      failed = true;
      continue;
    }
    MainSourceKind kind = ends_with_ci(path, ".dpr")   ? MainSourceKind::Program
                          : ends_with_ci(path, ".dpk") ? MainSourceKind::Package
                                                       : MainSourceKind::Unit;
    auto t0 = std::chrono::steady_clock::now();
    ParseMode mode = ParseMode::plain(/*open_in_editor=*/true);
    if (bodies)
      mode.skip_bodies = 0;
    Parser parser(store.make_sema(*file, options, include_dirs), mode);
    GuardedOutcome outcome = parser.parse_file_guarded(kind);
    ParseResults results = std::move(parser).finish_file();
    auto t1 = std::chrono::steady_clock::now();

    Counts counts;
    counts.files = 1;
    counts.bytes = text->size();
    counts.lines = LineMap(*text).line_count();
    counts.seconds = std::chrono::duration<double>(t1 - t0).count();
    if (!outcome.ok()) {
      fmt::print("{}: the parse stopped unexpectedly\n", path);
      failed = true;
    }
    for (const ReportedDiagnostic &d : results.sema.diagnostics) {
      std::string where = path;
      if (d.start != 0) {
        FileOffset at = results.sema.source_map->resolve_offset(d.start);
        LineCol lc = LineMap(store.text(at.file).value_or("")).line_col(at.offset);
        where = fmt::format("{}:{}:{}", at.file == *file ? path : store.path(at.file), lc.line + 1,
                            lc.column + 1);
      }
      // What semantic analysis finds is the sema probe's to show; here it is counted.
      if (d.origin == DiagnosticOrigin::Semantic) {
        counts.semantic++;
        continue;
      }
      fmt::print("{}: {}\n", where, d.diagnostic.message());
      if (!d.diagnostic.is_error())
        continue;
      counts.syntax++;
    }
    if (results.tree) {
      if (auto fault = verify_syntax_tree(*results.tree)) {
        fmt::print("{}: syntax tree fault: {}\n", path, *fault);
        failed = true;
      }
      if (print_tree) {
        const SourceMap &map = *results.sema.source_map;
        fmt::print("{}", dump_syntax_tree(*results.tree,
                                          [&](uint32_t start, uint32_t len) -> std::string_view {
                                            FileOffset at = map.resolve_offset(start);
                                            std::string_view t = store.text(at.file).value_or("");
                                            return at.offset <= t.size() ? t.substr(at.offset, len)
                                                                         : std::string_view();
                                          }));
      }
    }
    if (stats)
      fmt::print("{}: {}\n", path, counts.line());
    total.files += counts.files;
    total.lines += counts.lines;
    total.bytes += counts.bytes;
    total.syntax += counts.syntax;
    total.semantic += counts.semantic;
    total.seconds += counts.seconds;
  }
  fmt::print("{}\n", total.line());
  return failed || total.syntax > 0 ? 1 : 0;
}
