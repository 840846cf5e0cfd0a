/*
 * Turns files a user picks into the Delphi main sources to document. A project group is expanded
 * into the projects it lists, and a project file is then resolved to the program or package source
 * it names. The XML formats share one loader and differ in their XPath queries, while a .bpg is
 * read line by line. Names found inside a file are joined to that file's folder. RelativePath and
 * ExpandEnvironmentText work on text alone and need no earlier call.
 */
#include "docgen/models/project_sources.h"

#include <cstdlib>

#include "corvane/file_utils.h"
#include "corvane/xml.h"
#include "docgen/models/text_file.h"
#include "kestrine/platform/host_files.h"
#include "kestrine/platform/windows_path.h"
#include "support/ascii.h"

namespace docgen::models {
namespace {

using corvane::utils::CombinePath;
using corvane::utils::HasAnyFileExt;
using corvane::utils::HasFileExt;
namespace platform = kestrine::platform;

// Compared from the first character of a line, so the single space before "=" is required and only
// the case may vary.
constexpr std::string_view kBpgProjectsPrefix = "PROJECTS =";

// A project file as named inside another one: found with components matched without
// case; left as written when nothing is there, so that its reading reports it missing.
std::unique_ptr<corvane::xml::TXmlDocument> LoadProjectXml(const std::string &path, bool msbuild) {
  // The resolved name is used just for loading. Callers take folders from the path as it was
  // passed in, so results keep that spelling.
  kestrine::Result<std::string> host = platform::resolve_host_path(path);
  auto doc = corvane::xml::LoadXmlDocument(host ? *host : path);
  // In XPath an unprefixed name matches only elements without a namespace, so queries on MSBuild
  // files need this "m" prefix bound first.
  if (msbuild)
    doc->AddSelectionNamespace("m", std::string(corvane::xml::kMSBuildNamespace));
  return doc;
}

std::string_view TrimSpaces(std::string_view text) {
  // The cast matters where char is signed: bytes of UTF-8 letters would be negative and be trimmed
  // as if they were blanks.
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
    text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
    text.remove_suffix(1);
  return text;
}

// Works in two steps: the PROJECTS line gives target names, then the line starting with "name:"
// gives each target's file. "PROJECTS = A.exe B.bpl" with "A.exe: A.dpr" yields A.dpr in the
// group's folder; B.bpl, having no such line, is skipped.
void ExpandBpg(const std::string &group_path, std::vector<std::string> &projects) {
  std::vector<std::string> lines = ReadTextLines(group_path);
  std::string folder = ExtractFileDir(group_path);
  const std::string *projects_line = nullptr;
  for (const std::string &line : lines)
    if (kestrine::ascii_istarts_with(line, kBpgProjectsPrefix)) {
      projects_line = &line;
      break;
    }
  if (!projects_line)
    return;
  // This view points into an element of lines, so lines must stay unchanged until the loop below
  // ends.
  std::string_view names =
      TrimSpaces(std::string_view(*projects_line).substr(kBpgProjectsPrefix.size()));
  std::vector<std::string> found;
  while (!names.empty()) {
    size_t space = names.find(' ');
    std::string_view name = names.substr(0, space);
    // The test for npos ends the loop after the last name; npos + 1 wraps to 0 and would take the
    // same text again.
    names = space == std::string_view::npos ? std::string_view() : names.substr(space + 1);
    if (name.empty()) // two spaces in a row name no project
      continue;
    // The colon keeps a name from matching a longer one that begins with it.
    std::string prefix = std::string(name) + ":";
    for (const std::string &line : lines)
      if (kestrine::ascii_istarts_with(line, prefix)) {
        found.push_back(
            CombinePath(folder, TrimSpaces(std::string_view(line).substr(prefix.size()))));
        break;
      }
  }
  projects.insert(projects.end(), found.begin(), found.end());
}

// The texts `xpath` selects in the group, those with extension `ext` joined to its folder.
void ExpandXmlGroup(const std::string &group_path, bool msbuild, std::string_view xpath,
                    std::string_view ext, std::vector<std::string> &projects) {
  auto doc = LoadProjectXml(group_path, msbuild);
  std::string folder = ExtractFileDir(group_path);
  for (const std::string &entry : doc->SelectNodeTexts(xpath))
    if (HasFileExt(entry, ext))
      projects.push_back(CombinePath(folder, entry));
}

// An empty result means that the query selected nothing.
std::string MainSourceBy(const std::string &path, bool msbuild, std::string_view xpath) {
  auto doc = LoadProjectXml(path, msbuild);
  std::optional<std::string> main = doc->SelectSingleNodeText(xpath);
  return main ? CombinePath(ExtractFileDir(path), *main) : std::string();
}

bool SameComponent(std::string_view a, std::string_view b, bool ignore_case) {
  return ignore_case ? kestrine::ascii_iequals(a, b) : a == b;
}

} // namespace

bool IsProjectFile(std::string_view path) {
  return HasAnyFileExt(path, {".dproj", ".bdsproj", ".dpr", ".dpk"});
}

bool IsProgramOrPackageSource(std::string_view path) {
  return HasAnyFileExt(path, {".dpr", ".dpk"});
}

std::string ExtractFileDir(std::string_view path) {
  std::optional<std::string_view> parent = platform::windows_parent(path);
  return parent ? std::string(*parent) : std::string();
}

// Here from is a folder and path a file. From C:\W\Docs to C:\W\Src\App.dpr one component is
// shared, giving "..\Src\App.dpr".
std::string RelativePath(std::string_view from, std::string_view path) {
  platform::WindowsPathParts base = platform::parse_windows_path(from);
  platform::WindowsPathParts target = platform::parse_windows_path(path);
  // Paths with a drive or share prefix compare without case; those without a prefix, such as Unix
  // paths, compare exactly.
  bool ignore_case = base.prefix_kind != platform::PathPrefixKind::None;
  // No relative path leads from one drive or share to another, so the target is returned as given.
  if (base.has_root != target.has_root || base.prefix_kind != target.prefix_kind ||
      !kestrine::ascii_iequals(base.prefix, target.prefix) || target.components.empty())
    return std::string(path);
  size_t common = 0;
  // The + 1 keeps the target's last component out of the shared part, so the result still ends in
  // a file name.
  while (common < base.components.size() && common + 1 < target.components.size() &&
         base.components[common] != ".." &&
         SameComponent(base.components[common], target.components[common], ignore_case))
    ++common;
  std::string relative;
  // A file below the base folder gets a leading dot, as in ".\Local.dpk".
  if (common == base.components.size())
    relative = ".";
  for (size_t i = common; i < base.components.size(); ++i)
    relative += relative.empty() ? ".." : "\\..";
  // By now relative holds "." or at least one "..", so each component can be added with a
  // backslash before it.
  for (size_t i = common; i < target.components.size(); ++i) {
    relative += '\\';
    relative += target.components[i];
  }
  return relative;
}

// Replaces %NAME% references in one pass. Inserted values are not scanned again, and unknown names
// stay as written.
std::string ExpandEnvironmentText(std::string_view text) {
  std::vector<corvane::utils::TEnvironmentPair> environment =
      corvane::utils::GetEnvironmentVariables();
  // An exact match wins over one that differs in case, since some systems allow both Path and
  // PATH. The pointer returned refers into environment.
  auto lookup = [&](std::string_view name) -> const std::string * {
    for (const auto &[key, value] : environment)
      if (key == name)
        return &value;
    for (const auto &[key, value] : environment)
      if (kestrine::ascii_iequals(key, name))
        return &value;
    return nullptr;
  };
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t open = text.find('%', pos);
    size_t close = open == std::string_view::npos ? open : text.find('%', open + 1);
    if (close == std::string_view::npos) {
      out += text.substr(pos);
      break;
    }
    out += text.substr(pos, open - pos);
    std::string_view name = text.substr(open + 1, close - open - 1);
    // An empty name, from "%%", counts as unknown: one "%" is kept and the second may open a
    // reference.
    const std::string *value = name.empty() ? nullptr : lookup(name);
    if (value) {
      out += *value;
      pos = close + 1;
    } else {
      // The closing "%" may open the next reference: "%NOPE%PATH%" keeps "%NOPE".
      out += text.substr(open, close - open);
      pos = close;
    }
  }
  return out;
}

// False means the extension is not that of a group, and projects is left alone. A group that lists
// nothing still returns true.
bool ExpandProjectGroup(const std::string &group_path, std::vector<std::string> &projects) {
  if (HasFileExt(group_path, ".groupproj"))
    ExpandXmlGroup(group_path, true, "//m:Project/m:ItemGroup/m:Projects/@Include", ".dproj",
                   projects);
  else if (HasFileExt(group_path, ".bdsgroup"))
    ExpandXmlGroup(group_path, false,
                   "//BorlandProject/Default.Personality/Projects/Projects[@Name!=\"Targets\"]",
                   ".bdsproj", projects);
  else if (HasFileExt(group_path, ".bpg"))
    ExpandBpg(group_path, projects);
  else
    return false;
  return true;
}

std::string DprojMainSource(const std::string &path) {
  return MainSourceBy(path, true, "//m:Project/m:PropertyGroup/m:MainSource");
}

std::string BdsprojMainSource(const std::string &path) {
  return MainSourceBy(path, false,
                      "//BorlandProject/Delphi.Personality/Source/Source[@Name=\"MainSource\"]");
}

// A .dpr or .dpk is its own main source. An empty result covers both other file types and projects
// that name no main source.
std::string ResolveMainSource(const std::string &path) {
  if (IsProgramOrPackageSource(path))
    return path;
  if (HasFileExt(path, ".dproj"))
    return DprojMainSource(path);
  if (HasFileExt(path, ".bdsproj"))
    return BdsprojMainSource(path);
  return {};
}

} // namespace docgen::models
