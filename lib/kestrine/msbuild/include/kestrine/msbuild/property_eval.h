// Evaluation of a project's MSBuild properties for one configuration and platform.
//
// The walk starts from the environment and the caller's global properties ("Config",
// "Platform"), adds the MSBuildProject* properties, and sets the properties of every
// PropertyGroup whose condition holds, following Choose/When/Otherwise and Import:
//
//   <PropertyGroup Condition="'$(Config)'=='Debug'"><Defines>$(Defines);DEBUG</Defines>
//   -> with Config=Debug and Defines=A: Defines = "A;DEBUG"
//
// Items, targets, property functions and wildcards are not evaluated. Imports that
// cannot be read or parsed are skipped; an import of a file that is already being
// imported, one nested more than `kMaxImportDepth` deep, or one beyond `kMaxImports`
// files in the evaluation, is skipped with a warning. Once the expansions of an
// evaluation have produced `kMaxExpandedBytes`, texts are kept unexpanded (one warning).
#pragma once

#include <string>
#include <string_view>

#include "kestrine/env/env_var_map.h"
#include "kestrine/msbuild/project_file_system.h"
#include "kestrine/msbuild/property_map.h"
#include "kestrine/msbuild/xml_document.h"

namespace kestrine::msbuild {

inline constexpr int kMaxImportDepth = 32;
/// Imported files one evaluation reads at most; repeated imports of a file count each time.
inline constexpr size_t kMaxImports = 1000;
/// Bytes the expansions of one evaluation may produce in all; values that double at each
/// step would otherwise exhaust memory.
inline constexpr size_t kMaxExpandedBytes = 64u << 20;

struct PropertyEvalInput {
  std::string project_path;             // the project file, Windows syntax
  const ProjectFileSystem &file_system; // imports and Exists()
  env::EnvVarMap global_properties;     // set by the caller, over the environment
  const env::EnvVarMap &environment;    // the toolchain's variables
};

/// The state a walk carries; conditions read it.
class PropertyEvaluator {
public:
  PropertyEvaluator(std::string current_file, PropertyMap &properties,
                    const ProjectFileSystem &file_system)
      : current_file_(std::move(current_file)), properties_(properties), file_system_(file_system) {
  }

  /// `text` with every "$(Name)" replaced by the property's value (name trimmed, ASCII
  /// case ignored, "" when unset); returns `text` itself when it holds no reference, or
  /// when the expansion would pass the evaluation's `kMaxExpandedBytes`.
  std::string expand(std::string text) const;
  /// The value of a property, or null.
  const std::string *lookup(std::string_view name) const { return properties_.get(name); }
  /// `text` joined onto the directory of the current file.
  std::string resolve_path(std::string_view text) const;

  /// The file whose elements are being evaluated: the project or an import.
  const std::string &current_file() const { return current_file_; }
  void set_current_file(std::string file) { current_file_ = std::move(file); }
  PropertyMap &properties() const { return properties_; }
  const ProjectFileSystem &file_system() const { return file_system_; }

private:
  /// `text` unexpanded, once the expansion budget is spent; warns the first time.
  std::string over_limit(std::string text) const;

  std::string current_file_;
  PropertyMap &properties_;
  const ProjectFileSystem &file_system_;
  mutable size_t expanded_bytes_ = 0; // produced by `expand` so far
};

/// The properties of `document` (consumed) in the order they were first set. Never
/// fails: bad conditions are logged and count as false.
PropertyMap evaluate_properties(XmlDocument document, const PropertyEvalInput &input);

} // namespace kestrine::msbuild
