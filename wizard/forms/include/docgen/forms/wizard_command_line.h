// The wizard's command line: which project file to open or create, and what to import.
//
//   ParseWizardCommandLine({"C:\\p\\Doc.txt"})
//     -> ProjectFile "C:\\p\\Doc.qsproj"
//   ParseWizardCommandLine({"New.qsproj", "-import:/p/App.groupproj", "-compiler:27"})
//     -> ProjectFile "New.qsproj", ImportFile "/p/App.groupproj", Compiler Delphi12
//   ParseWizardCommandLine({"/home/u/Doc.qsproj", "/IMPORT", "/p/a.dproj"})
//     -> ProjectFile "/home/u/Doc.qsproj", ImportFile "/p/a.dproj"
//
// A switch starts with "-", or with "/" when a known switch name follows ("import",
// "compiler", without case): an absolute path here starts with "/" too. A switch's value
// follows its name after ":" or is the next argument; that argument is the switch's, never
// the project file.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "docgen/models/documentation_project.h"

namespace docgen::forms {

struct TWizardCommandLine {
  /// No argument was given at all: the wizard shows its usage and ends.
  bool Empty = true;
  /// The first argument that is no switch, its extension replaced by ".qsproj"; ".qsproj"
  /// when every argument is a switch.
  std::string ProjectFile;
  /// The Delphi file of `-import`, when the switch has a value.
  std::optional<std::string> ImportFile;
  /// The version of `-compiler`, taken only with `-import` and only for an integer whose
  /// low byte is a compiler version.
  std::optional<models::TCompilerVersion> Compiler;
};

TWizardCommandLine ParseWizardCommandLine(std::span<const std::string> args);

/// `path` with the extension of its last component (from its last ".") replaced by
/// `ext`, or `ext` appended when it has none; "\" and "/" both end a folder.
std::string ChangeFileExt(std::string_view path, std::string_view ext);

} // namespace docgen::forms
