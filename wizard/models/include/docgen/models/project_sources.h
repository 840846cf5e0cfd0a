// From whatever Delphi file the user hands the wizard to the main sources it documents.
//
// A project group of any generation (.groupproj, .bdsgroup, .bpg), a project file
// (.dproj, .bdsproj) or a main source (.dpr, .dpk) becomes main-source paths; the files
// are read only as far as that needs, without evaluating MSBuild:
//
//   std::vector<std::string> projects;
//   ExpandProjectGroup("/work/App/Group.groupproj", projects);
//     -> true, projects {"/work/App/A.dproj", "/work/C/C.dproj"}  (C++ projects skipped)
//   ResolveMainSource("/work/App/A.dproj")             -> "/work/App/A.dpr"
//   RelativePath("C:\\Docs", "C:\\Src\\x.dpr")          -> "..\\Src\\x.dpr"
//
// Paths keep the syntax they were written in; relative paths that this file makes use
// "\", as the documentation project file stores them. Files named inside project files
// are found on this machine with components matched without case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace docgen::models {

/// ".dproj", ".bdsproj", ".dpr" or ".dpk", without case.
bool IsProjectFile(std::string_view path);
/// ".dpr" or ".dpk", without case.
bool IsProgramOrPackageSource(std::string_view path);

/// The path of `path` relative to the folder `from`, components joined with "\": a file
/// in the folder gives ".\x.dpr", one beside it "..\Src\x.dpr". `path` unchanged when no
/// relative path exists (another drive or share, one relative and one absolute path).
/// Components of drive and share paths compare without case, those of this machine's
/// paths exactly. No length limit.
std::string RelativePath(std::string_view from, std::string_view path);

/// `text` with each %NAME% whose NAME is in the process environment replaced by its value
/// (names matched exactly first, else without case, as Windows does); other %...% texts
/// stay as they are.
std::string ExpandEnvironmentText(std::string_view text);

/// Appends the project paths of the group at `group_path` to `projects` and returns true
/// when its extension is ".groupproj" (its ".dproj" entries), ".bdsgroup" (its ".bdsproj"
/// entries) or ".bpg" (its PROJECTS); false, `projects` untouched, for any other file.
/// Paths are joined to the group's folder with `CombinePath`; whether they exist is not
/// checked. A group that cannot be read or parsed raises `EMSXmlParseError` (XML) or
/// `EInOutError` (.bpg); what was appended before stays.
bool ExpandProjectGroup(const std::string &group_path, std::vector<std::string> &projects);

/// ".dpr"/".dpk": the path itself; ".dproj": `DprojMainSource`; ".bdsproj":
/// `BdsprojMainSource`; "" for anything else.
std::string ResolveMainSource(const std::string &path);

/// The first MainSource of any PropertyGroup joined to the project's folder; "" without
/// one. `EMSXmlParseError` for a project that cannot be read or parsed.
std::string DprojMainSource(const std::string &path);
/// The Source named "MainSource" of the project's Delphi personality joined to its
/// folder; "" without one. `EMSXmlParseError` as above.
std::string BdsprojMainSource(const std::string &path);

/// The folder of a project file path: "C:\\Work\\A.qsproj" -> "C:\\Work", "/w/A.qsproj" ->
/// "/w"; "" for a bare file name.
std::string ExtractFileDir(std::string_view path);

} // namespace docgen::models
