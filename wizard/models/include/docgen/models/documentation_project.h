// The documentation project (`.qsproj`) as the wizard creates, edits, reads and writes it.
//
//   TDocumentationProject project;                       // the product's defaults
//   project.InitNew("C:\\Work\\My-Lib 2.qsproj");        // Title "My-Lib 2", namespace "MyLib2"
//   project.AddSources({"/work/App/Group.groupproj"});   // Sources {"..\\App\\A.dpr", ...}
//   project.SaveToFile("/work/Docs/Api.qsproj");         // the XML `quillstone` reads
//
// A file is read into the fields one by one: a failure (an XML error, an unknown output
// type, a value that is no Boolean or number) is raised and leaves what was read so far.
// Paths inside the file keep Windows syntax; Sources are relative to the file's folder.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillstone/manifest/doc_project.h"

namespace docgen::models {

/// The file's Version; older files say "1.0".
inline constexpr std::string_view kProjectFileVersion = "1.1";
/// A project's compiler unless the file or the user names another: Delphi 13.
inline constexpr auto kDefaultCompilerVersion =
    quillstone::manifest::ProjectCompilerVersion::Delphi13;

using TCompilerVersion = quillstone::manifest::ProjectCompilerVersion;
using TTargetPlatform = quillstone::manifest::TargetPlatform;
using TFileNamePolicy = quillstone::manifest::FileNamePolicy;

/// The outputs in the file's order; their names are the `Type` attribute's texts.
enum class TOutputType : uint8_t { otHTML, otCHM, otMSHELP2, otHelpAndManual };
/// "HTML", "CHM", "MSHELP2", "HelpAndManual".
std::string_view OutputTypeName(TOutputType type);
/// The type whose name equals `text` without case; `EInvalidOpException`
/// "Invalid output Type: <text>" for any other text.
TOutputType OutputTypeFromText(std::string_view text);

struct THtmlOutput {
  bool Active = false;
  std::string OutputDirectory;
  friend bool operator==(const THtmlOutput &, const THtmlOutput &) = default;
};
struct TChmOutput {
  bool Active = false;
  std::string OutputFileName;
  friend bool operator==(const TChmOutput &, const TChmOutput &) = default;
};
struct TMSHelp2Output {
  bool Active = false;
  std::string OutputFileName;
  std::string Namespace;
  std::string TitleID;
  friend bool operator==(const TMSHelp2Output &, const TMSHelp2Output &) = default;
};
struct THelpAndManualOutput {
  bool Active = false;
  std::string OutputFileName;
  friend bool operator==(const THelpAndManualOutput &, const THelpAndManualOutput &) = default;
};
struct TDocOutputs {
  THtmlOutput HTML;
  TChmOutput CHM;
  TMSHelp2Output MSHelp2;
  THelpAndManualOutput HelpAndManual;
  friend bool operator==(const TDocOutputs &, const TDocOutputs &) = default;
};

/// Names to link addresses, names compared without case.
class TUrlTable {
public:
  /// Sets the address of `name`, replacing one of the same name in any letter case.
  void Set(std::string_view name, std::string value);
  /// The address of `name`, none when the table has no such name.
  std::optional<std::string> Get(std::string_view name) const;
  size_t Count() const { return entries_.size(); }

private:
  struct NoCaseLess {
    bool operator()(const std::string &a, const std::string &b) const;
  };
  std::map<std::string, std::string, NoCaseLess> entries_;
};

class TDocumentationProject {
public:
  /// A project with the product's defaults.
  TDocumentationProject();

  std::string FileName; // full path of the project file; "" until loaded or saved
  std::string Version{kProjectFileVersion};
  std::string Title, Summary, Author, Email, Copyright, Comment;
  std::string Language; // a locale id as decimal text
  std::string Charset;  // a character-set number as decimal text
  std::string HeaderHtml;
  std::string FooterHtml;
  std::vector<std::string> CustomDefines;
  bool GlobalSearchPaths = false;
  bool ShowImplementationSection = false;
  bool ShowPrivateMembers = false;
  bool ShowProtectedMembers = true;
  bool ShowInheritedMembers = true;
  bool ShowPropertyAccessors = true;
  TFileNamePolicy FileNamePolicy = TFileNamePolicy::Auto;
  TCompilerVersion CompilerVersion = kDefaultCompilerVersion;
  TTargetPlatform TargetPlatform = TTargetPlatform::Win32;
  std::vector<std::string> Sources; // relative to the project file's folder, or absolute
  TDocOutputs Outputs;
  TUrlTable Urls;

  /// The defaults of a new project at `path`: its file name without folder and extension
  /// becomes the Title and names the outputs under "build\docs\".
  void InitNew(std::string_view path);

  /// Reads the file at `path` (and its ".urls" companion when there is one) into this
  /// object; Version "1.0" is upgraded to "1.1". `EMSXmlParseError` for a missing or
  /// malformed file (a document type declaration included), `EInvalidOpException` for an
  /// unknown output type, `EConvertError` for a value that is no Boolean or number of its
  /// range.
  void LoadFromFile(const std::string &path);

  /// Writes the byte-order mark EF BB BF and `SaveText`, replacing the file at `path`
  /// whole (its folder is created). `EInOutError` when that fails, `EArgumentException`
  /// (from `SaveText`) for a value no XML file can hold; a file that was there is then as
  /// it was.
  void SaveToFile(const std::string &path) const;
  /// `SaveToFile(FileName)` when FileName is set; else nothing.
  void Save() const;

  /// The file's text after its byte-order mark: the XML declaration, version 1.1, every
  /// field, the four outputs, one element per line indented by two spaces, CR LF line
  /// ends (line breaks inside values too), empty values as "<Name/>". `EArgumentException`
  /// naming the element for a value with a control character other than tab, CR and LF,
  /// or one that is not UTF-8.
  std::string SaveText() const;

  /// Reads "name=address" lines (split at the first "=") of the file at `path`, when it
  /// exists, into Urls. `EInOutError` for one that exists and cannot be read.
  void LoadUrls(const std::string &path);

  /// The folder of FileName.
  std::string ProjectDir() const;

  /// Whether some entry of Sources, taken against ProjectDir, names the file `path`
  /// (compared without case).
  bool HasSource(std::string_view path) const;
  /// Appends the main source `path` resolves to (a project file's, or itself) as a path
  /// relative to ProjectDir, unless it gives none or HasSource knows it.
  void AddSource(const std::string &path);
  /// For each path in order: each project of a project group, or a project file or main
  /// source itself, goes to `AddSource`; other files are skipped.
  void AddSources(std::span<const std::string> paths);
  void AddSources(std::initializer_list<std::string> paths) {
    AddSources(std::span<const std::string>(paths.begin(), paths.size()));
  }

  /// `text` with "<%Title%>", "<%Author%>", "<%Email%>", "<%Summary%>", "<%Copyright%>"
  /// and "<%Comment%>" replaced in that order, each everywhere and without case, by the
  /// field's text as it is (the footer preview is HTML the owner wrote).
  std::string ExpandFooter(std::string_view text) const;
};

/// CustomDefines as the file keeps them: entries joined by ",", an entry holding white
/// space, a "," or a '"' (or empty) enclosed in '"' with its quotes doubled.
std::string JoinDefines(std::span<const std::string> defines);
/// The reverse: entries end at "," or white space, '"' groups ('""' inside is one '"').
std::vector<std::string> SplitDefines(std::string_view text);

} // namespace docgen::models
