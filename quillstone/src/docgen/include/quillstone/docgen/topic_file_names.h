// Topic file names and anchors: every title or name that becomes part of a file name
// passes through `sanitize_file_stem`, and `TopicFileNames` hands out each file name and
// each anchor of a page once, so that one build never writes two topics to one file.
//
//   sanitize_file_stem("TList<T>", FileNamePattern::Learn)      == "TList(T)"
//   sanitize_file_stem("Fish & Chips", FileNamePattern::Legacy) == "Fish--Chips"
//   sanitize_file_stem("../../x", FileNamePattern::None)       == "_._x"
//   TopicFileNames names;
//   names.claim("U.TMatrix2D.op-Multiply")   == "U.TMatrix2D.op-Multiply.html"
//   names.claim("U.TMatrix2D.op-Multiply")   == "U.TMatrix2D.op-Multiply-2.html"
//   names.claim_anchor("U.TShape.Create.html", "Create")  == "Create", then "Create-2"
//
// A name is free when no name claimed before is equal to it ignoring case, as on the file
// systems the documentation is read from. Claims in the same order give the same names,
// so builds of one workspace name their files alike.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

namespace quillstone::docgen {

/// The theme's replacement table applied before the safety rules.
enum class FileNamePattern : uint8_t {
  None,   ///< names used as written (package pages, legacy unit pages)
  Learn,  ///< [<~&> ]: "<" "(", ">" ")", "&" removed, " " and "~" "-"
  Legacy, ///< [<@&> ]: "<" "(", ">" ")", "&" removed, " " "-", "@" "_"
};

/// The extension of every topic file.
inline constexpr std::string_view kTopicExtension = ".html";

/// `text` with the theme's replacements, then made a safe single file-name component:
/// each of / \ : * ? " < > | # % and each control character becomes "_", as does each
/// byte of invalid UTF-8; a run of dots becomes one dot; dots at either end are dropped;
/// a Windows device name before the first dot ("CON", "nul", "COM1", ...) gets "_"
/// appended; an empty result is "_". Other characters stay as they are. Does not fail.
std::string sanitize_file_stem(std::string_view text, FileNamePattern pattern);

/// `anchor` made safe for a URL fragment and an HTML id: the safety rules above, and a
/// space becomes "-".
std::string sanitize_anchor(std::string_view anchor);

/// The file names and anchors of one build. Not thread-safe: one builder fills it.
class TopicFileNames {
public:
  /// Keeps `file_name` (with its extension) from every later claim.
  void reserve(std::string_view file_name);
  /// `stem` + ".html" when free, else `stem` + "-2" + ".html", "-3", ...: the first free
  /// one. `stem` is taken as it is (sanitise it first).
  std::string claim(std::string_view stem);
  /// `anchor` when no anchor of `page` has taken it, else `anchor` + "-2", "-3", ...
  std::string claim_anchor(std::string_view page, std::string_view anchor);
  /// Number of file names claimed or reserved.
  size_t size() const { return files_.size(); }

private:
  absl::flat_hash_set<std::string> files_;                ///< case-folded file names
  absl::flat_hash_map<std::string, uint32_t> next_suffix_; ///< case-folded stem -> next number to try
  absl::flat_hash_set<std::string> anchors_;              ///< page + "#" + anchor
};

} // namespace quillstone::docgen
