// The documentation project (`.qsproj`) held in memory.
//
// Plain data, loaded once per command by `manifest::load` and then only read:
//
//   DocProject p = *manifest::load("/work/docs/Api.qsproj");
//   p.title                                          -> "Acme Geometry Library"
//   expand_placeholders(p, "By <%Author%>")          -> "By Acme Software"
//   (an author "A <b>" gives "By A &lt;b&gt;": the values are text)
//
// `Theme` and `OutputFormat` are shared with the command line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillstone::manifest {

/// Look of the HTML output. File spellings "Legacy"/"Learn", command line "legacy"/"learn".
enum class Theme : uint8_t { Legacy, Learn };

/// Outputs the generator can produce. Shown as "HTML"/"CHM", typed as "html"/"chm".
enum class OutputFormat : uint8_t { Html, Chm };

enum class FileNamePolicy : uint8_t { Auto, Signature, UniqueId };

/// Delphi releases as the project file numbers them (there is no 2008 release).
enum class ProjectCompilerVersion : uint8_t {
  Delphi1,
  Delphi2,
  Delphi3,
  Delphi4,
  Delphi5,
  Delphi6,
  Delphi7,
  Delphi8,
  Delphi2005,
  Delphi2006,
  Delphi2007,
  Delphi2009,
  Delphi2010,
  DelphiXE,
  DelphiXE2,
  DelphiXE3,
  DelphiXE4,
  DelphiXE5,
  DelphiXE6,
  DelphiXE7,
  DelphiXE8,
  Delphi10,
  Delphi101,
  Delphi102,
  Delphi103,
  Delphi104,
  Delphi11,
  Delphi12,
  Delphi13,
};
inline constexpr unsigned kProjectCompilerVersionCount = 29;

/// Target platforms in the project file's order (not the toolchain's).
enum class TargetPlatform : uint8_t {
  Win32,
  Win64,
  OSX32,
  OSX64,
  OSXArm64,
  iOSDevice32,
  iOSDevice64,
  iOSSimulator32,
  Android32,
  Android64,
  Linux64,
  iOSSimulatorArm64,
  Win64x,
};
inline constexpr unsigned kTargetPlatformCount = 13;
inline constexpr unsigned kFileNamePolicyCount = 3;

std::string_view name(Theme v);                  // "Legacy", "Learn"
std::string_view name(OutputFormat v);           // "Html", "Chm"
std::string_view display_name(OutputFormat v);   // "HTML", "CHM"
std::string_view name(FileNamePolicy v);         // "Auto", ...
std::string_view name(ProjectCompilerVersion v); // "Delphi1", ...
std::string_view name(TargetPlatform v);         // "Win32", ...

struct HtmlOutput {
  bool active = false;
  std::string output_directory;
  friend bool operator==(const HtmlOutput &, const HtmlOutput &) = default;
};
struct ChmOutput {
  bool active = false;
  std::string output_file_name;
  friend bool operator==(const ChmOutput &, const ChmOutput &) = default;
};
struct MsHelp2Output {
  bool active = false;
  std::string output_file_name;
  std::string namespace_;
  std::string title_id;
  friend bool operator==(const MsHelp2Output &, const MsHelp2Output &) = default;
};
struct HelpAndManualOutput {
  bool active = false;
  std::string output_file_name;
  friend bool operator==(const HelpAndManualOutput &, const HelpAndManualOutput &) = default;
};

/// One output of the file. Only `Html` and `Chm` are ever produced; the other two are
/// kept so that files written with all four load.
using Output = std::variant<HtmlOutput, ChmOutput, MsHelp2Output, HelpAndManualOutput>;

/// Whether the output is switched on, whatever its kind.
bool is_active(const Output &output);

struct Sources {
  std::vector<std::string> source; // main source paths as written, in file order
  friend bool operator==(const Sources &, const Sources &) = default;
};
struct Outputs {
  std::vector<Output> output; // in file order
  friend bool operator==(const Outputs &, const Outputs &) = default;
};

struct DocProject {
  std::string manifest_version; // kept, never compared
  std::string title;
  std::string summary;
  std::string author;
  std::string email;
  std::string copyright;
  std::string comment;
  std::string language;
  std::string charset;
  Theme theme = Theme::Legacy;
  std::string header_html;
  std::string footer_class;
  std::string footer_html;
  std::string custom_defines; // one delimited text, kept whole
  bool global_search_paths = false;
  bool show_implementation_section = false;
  bool show_private_members = false;
  bool show_protected_members = false;
  bool show_inherited_members = false;
  bool show_property_accessors = false;
  FileNamePolicy file_name_policy = FileNamePolicy::Auto;
  ProjectCompilerVersion compiler_version = ProjectCompilerVersion::Delphi1;
  TargetPlatform target_platform = TargetPlatform::Win32;
  Sources sources;
  Outputs outputs;

  friend bool operator==(const DocProject &, const DocProject &) = default;
};

/// `text` (HTML the project's owner wrote) with "<%Author%>", "<%Email%>", "<%Summary%>",
/// "<%Copyright%>" and "<%Comment%>" replaced, in that order, by the project's values.
/// The values are texts, not markup: each is inserted HTML-escaped (quotes and
/// apostrophes included), so "<script>" in an author shows as text. A later step sees
/// what an earlier one inserted; other "<%...%>" texts stay.
std::string expand_placeholders(const DocProject &project, std::string_view text);

/// Diagnostic form: `DocProject { title: "X", ..., outputs: Outputs { output: [...] } }`.
std::string describe(const DocProject &project);
std::string describe(const Output &output);

} // namespace quillstone::manifest
