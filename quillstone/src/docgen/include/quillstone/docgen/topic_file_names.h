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
//   names.claim(a stem of 230 bytes)  == its first 83 bytes + "-" + 16 hex digits + ".html"
//
// A name is free when no name claimed before is equal to it ignoring case, as on the file
// systems the documentation is read from. Claims in the same order give the same names,
// so builds of one workspace name their files alike. A stem longer than
// `kMaxTopicStemBytes` (an overload's page in the classic theme carries its parameter
// list) is cut and ends with a digest of the whole stem, so that a page's name stays short
// and the same from build to build whatever folder the site is written to.
#pragma once

#include <cstddef>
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
/// The longest stem a topic file keeps as it is. With "-N" and the extension a file name
/// stays far below the 255 bytes a file system allows for one name.
inline constexpr size_t kMaxTopicStemBytes = 100;
/// The hexadecimal digits of the digest that ends a cut stem (after a "-").
inline constexpr size_t kStemDigestDigits = 16;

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
  /// one. `stem` is taken as it is (sanitise it first), but one of more than
  /// `kMaxTopicStemBytes` bytes is first cut to its leading whole characters and "-" and
  /// the first `kStemDigestDigits` hexadecimal digits of its SHA-256, `kMaxTopicStemBytes`
  /// bytes at most in all.
  std::string claim(std::string_view stem);
  /// `anchor` when no anchor of `page` has taken it, else `anchor` + "-2", "-3", ...: the
  /// first free one. The n-th claim of one anchor costs no more than the first.
  std::string claim_anchor(std::string_view page, std::string_view anchor);
  /// Number of file names claimed or reserved.
  size_t size() const { return files_.size(); }

private:
  absl::flat_hash_set<std::string> files_; ///< case-folded file names
  absl::flat_hash_map<std::string, uint32_t>
      next_suffix_;                          ///< case-folded stem -> next number to try
  absl::flat_hash_set<std::string> anchors_; ///< page + "#" + anchor
  absl::flat_hash_map<std::string, uint32_t>
      next_anchor_suffix_; ///< page + "#" + anchor -> next number to try
};

} // namespace quillstone::docgen
