/*
 * Computes the properties a project file ends up with. evaluate_properties seeds the map from the
 * environment, the global properties and the project's own path, then a Walk goes through the XML
 * in document order, following imports recursively. Conditions and references are answered from
 * the map as it stands at that point, so order matters throughout. The evaluator carries the
 * shared state: the map, the current file that relative paths start from, and the count of
 * expanded bytes. Import cycles, depth and count are bounded, as is expansion size.
 */
#include "kestrine/msbuild/property_eval.h"

#include <vector>

#include "kestrine/msbuild/condition_eval.h"
#include "support/unicode.h"
#include "kestrine/platform/windows_path.h"
#include "support/log.h"

namespace kestrine::msbuild {

using platform::trim_unicode_space;

namespace {

constexpr std::string_view kLogTarget = "kestrine_msbuild::property::eval";

// The directory of a file path; "" when the path has none (a bare name, or a root).
std::string_view directory_of(std::string_view file) {
  return platform::windows_parent(file).value_or(std::string_view());
}

// A key under which two spellings of one file compare equal: components resolved
// lexically, separators unified, ASCII case folded.
std::string file_key(std::string_view path) {
  platform::WindowsPathParts parts = platform::parse_windows_path(path);
  std::vector<std::string_view> comps;
  for (std::string_view c : parts.components) {
    // `a\b\..\c` and `a\c` get the same key. A leading `..` has nothing to cancel and is kept.
    if (c == ".." && !comps.empty() && comps.back() != "..")
      comps.pop_back();
    else
      comps.push_back(c);
  }
  std::string key = platform::to_forward_slashes(parts.prefix);
  if (parts.has_root)
    key += '/';
  for (size_t i = 0; i < comps.size(); ++i) {
    if (i > 0)
      key += '/';
    key += comps[i];
  }
  for (char &c : key)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c + 32);
  return key;
}

// The directory without its first component: the drive or share prefix, else the root,
// else the first name.
std::optional<std::string> directory_without_root(std::string_view dir) {
  // Cuts from the original text, so separators stay as written: with prefix `C:`, `C:\Work\App`
  // gives `\Work\App`, and the relative `a\b` gives `b`.
  platform::WindowsPathParts parts = platform::parse_windows_path(dir);
  if (!parts.prefix.empty())
    return std::string(dir.substr(parts.prefix.size()));
  if (parts.has_root)
    return std::string(dir.substr(parts.root_end));
  if (parts.components.empty())
    return std::nullopt;
  if (parts.components.size() == 1)
    return std::string();
  return std::string(dir.substr(static_cast<size_t>(parts.components[1].data() - dir.data())));
}

class Walk {
public:
  // The project's own key goes on the stack first, so a file that imports the project back is
  // recognised as a cycle.
  Walk(PropertyEvaluator &ev) : ev_(ev) { importing_.push_back(file_key(ev.current_file())); }

  void project(const XmlElement &root) {
    for (XmlElement child : root.children()) {
      std::string_view name = child.local_name();
      if (name == "PropertyGroup") {
        property_group(child);
      } else if (name == "Choose") {
        choose(child);
      } else if (name == "Import") {
        import(child);
      } else if (name == "ImportGroup" && holds(child)) {
        for (XmlElement import_element : child.children())
          if (import_element.local_name() == "Import")
            import(import_element);
      }
    }
  }

private:
  bool holds(const XmlElement &element) {
    auto condition = element.attribute("Condition");
    return !condition || property::eval::eval_condition(*condition, ev_);
  }

  void property_group(const XmlElement &group) {
    if (!holds(group))
      return;
    for (XmlElement property : group.children()) {
      if (!holds(property))
        continue;
      auto text = property.text();
      if (!text)
        continue;
      // Expansion runs before the insert, so a property can extend itself: with A set to `x`, the
      // text `$(A);y` stores `x;y`.
      ev_.properties().insert(property.local_name(),
                              ev_.expand(std::string(trim_unicode_space(*text))));
    }
  }

  void choose(const XmlElement &element) {
    for (XmlElement option : element.children()) {
      std::string_view name = option.local_name();
      // The first match wins, and the return below ends the search even if that option holds
      // nothing usable. A When without a Condition is passed over.
      bool selected =
          name == "Otherwise" || (name == "When" && option.attribute("Condition") && holds(option));
      if (!selected)
        continue;
      for (XmlElement child : option.children()) {
        if (child.local_name() == "PropertyGroup")
          property_group(child);
        else if (child.local_name() == "Choose")
          choose(child);
      }
      return;
    }
  }

  void import(const XmlElement &element) {
    if (!holds(element))
      return;
    auto target = element.attribute("Project");
    if (!target)
      return;
    std::string path = ev_.resolve_path(ev_.expand(std::move(*target)));
    std::string key = file_key(path);
    // Only files on the current stack count, so importing the same file twice in succession is
    // allowed.
    if (std::find(importing_.begin(), importing_.end(), key) != importing_.end()) {
      log::warn(kLogTarget, "Import of {} in {} skipped: the file is already being imported", path,
                ev_.current_file());
      return;
    }
    // The stack also holds the project itself, so `>` permits exactly kMaxImportDepth nested
    // imports.
    if (importing_.size() > static_cast<size_t>(kMaxImportDepth)) {
      log::warn(kLogTarget, "Import of {} in {} skipped: imports nest deeper than {}", path,
                ev_.current_file(), kMaxImportDepth);
      return;
    }
    if (imports_ >= kMaxImports) {
      if (imports_ == kMaxImports)
        log::warn(kLogTarget, "Import of {} in {} skipped: more than {} imports in one evaluation",
                  path, ev_.current_file(), kMaxImports);
      imports_ = kMaxImports + 1; // warned
      return;
    }
    // An unreadable file, malformed XML or another root element is passed over silently and does
    // not use up the import count.
    auto text = ev_.file_system().read_text(path);
    if (!text)
      return;
    auto doc = XmlDocument::parse(*text);
    if (!doc || doc->root().local_name() != "Project")
      return;
    // A copy, because set_current_file replaces the name; it is put back after the recursion so
    // that later siblings resolve paths and report warnings against the right file.
    std::string outer = ev_.current_file();
    ev_.set_current_file(path);
    importing_.push_back(std::move(key));
    ++imports_;
    project(doc->root());
    importing_.pop_back();
    ev_.set_current_file(std::move(outer));
  }

  PropertyEvaluator &ev_;
  std::vector<std::string> importing_; // files on the import stack, by `file_key`
  size_t imports_ = 0;                 // imported files evaluated so far
};

} // namespace

// One left-to-right pass; inserted values are not scanned again, so a value containing `$(` stays
// as it is. An unset name contributes nothing. `a$(X)b` with X = `1` finds pos 1 and close 4,
// appends `a` and `1`, and goes on at 5 to give `a1b`.
std::string PropertyEvaluator::expand(std::string text) const {
  size_t pos = text.find("$(");
  if (pos == std::string::npos)
    return text;
  std::string out;
  size_t copied = 0;
  while (pos != std::string::npos) {
    size_t close = text.find(')', pos + 2);
    if (close == std::string::npos)
      break;                // no reference can end any more
    if (close == pos + 2) { // "$()" holds no name
      pos = text.find("$(", pos + 1);
      continue;
    }
    out.append(text, copied, pos - copied);
    std::string_view name =
        trim_unicode_space(std::string_view(text).substr(pos + 2, close - pos - 2));
    if (const std::string *value = lookup(name)) {
      // Checked before the value is appended; on overflow the half-built output is dropped and the
      // original text comes back whole.
      if (expanded_bytes_ + out.size() + value->size() > kMaxExpandedBytes)
        return over_limit(std::move(text));
      out += *value;
    }
    copied = close + 1;
    pos = text.find("$(", copied);
  }
  // Nothing was replaced, as with `$()` or an unclosed `$(`, so the text costs nothing against the
  // limit.
  if (copied == 0)
    return text;
  if (expanded_bytes_ + out.size() + (text.size() - copied) > kMaxExpandedBytes)
    return over_limit(std::move(text));
  out.append(text, copied, std::string::npos);
  expanded_bytes_ += out.size();
  return out;
}

std::string PropertyEvaluator::over_limit(std::string text) const {
  if (expanded_bytes_ < kMaxExpandedBytes)
    log::warn(kLogTarget,
              "Property references in {} and after it are not expanded: expanded "
              "values exceed {} bytes",
              current_file_, kMaxExpandedBytes);
  // Pinned at the maximum, the counter also marks that the warning has been given, and any later
  // reference with a non-empty value is refused at once.
  expanded_bytes_ = kMaxExpandedBytes;
  return text;
}

std::string PropertyEvaluator::resolve_path(std::string_view text) const {
  return file_system_.join(directory_of(current_file_), text);
}

PropertyMap evaluate_properties(XmlDocument document, const PropertyEvalInput &input) {
  PropertyMap properties;
  // A later insert replaces an earlier value of the same name, so global properties override the
  // environment, and the MSBuild names set below override both.
  for (const auto &[name, value] : input.environment)
    properties.insert(name, value);
  for (const auto &[name, value] : input.global_properties)
    properties.insert(name, value);

  std::string_view path = input.project_path;
  if (auto dir = platform::windows_parent(path)) {
    properties.insert("MSBuildProjectDirectory", std::string(*dir));
    if (auto no_root = directory_without_root(*dir))
      properties.insert("MSBuildProjectDirectoryNoRoot", std::move(*no_root));
  }
  if (auto ext = platform::windows_extension(path))
    properties.insert("MSBuildProjectExtension", fmt::format(".{}", *ext));
  properties.insert("MSBuildProjectFullPath", std::string(path));
  if (auto file = platform::windows_file_name(path))
    properties.insert("MSBuildProjectFile", std::string(*file));
  if (auto stem = platform::windows_file_stem(path))
    properties.insert("MSBuildProjectName", std::string(*stem));

  XmlElement root = document.root();
  // Another root element is not an error: the caller gets just the seeded properties.
  if (root.local_name() == "Project") {
    PropertyEvaluator evaluator(input.project_path, properties, input.file_system);
    Walk(evaluator).project(root);
  }
  return properties;
}

} // namespace kestrine::msbuild
