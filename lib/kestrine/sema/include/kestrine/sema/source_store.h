// The source files a unit's parse reads: texts, paths and include resolution.
//
// The project database will stand behind this; until then a store on disk serves the
// probe and a store in memory serves the tests:
//
//   MemorySourceStore store;
//   SourceFile unit = store.add("U.pas", "unit U; {$I defs.inc} ...");
//   store.add("defs.inc", "{$DEFINE X}");
//   store.resolve_include("defs.inc", unit)  // the file of defs.inc
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestrine/source/source_pos.h"
#include "kestrine/utils/error.h"

namespace kestrine {

class SourceStore {
public:
  virtual ~SourceStore() = default;
  /// The file's text; none when it cannot be read. Stays valid as long as the store.
  virtual std::optional<std::string_view> text(SourceFile file) = 0;
  /// The path the file was opened or resolved by.
  virtual std::string path(SourceFile file) const = 0;
  /// The file an include path names, relative to the including file and then the
  /// store's search folders; id 0 when there is none.
  virtual SourceFile resolve_include(std::string_view path, SourceFile including) = 0;
};

/// Files held in memory; include paths are matched against the added paths, relative to
/// the including file's folder first, ignoring ASCII case.
class MemorySourceStore : public SourceStore {
public:
  SourceFile add(std::string path, std::string text);
  /// A file that exists but cannot be read.
  SourceFile add_unreadable(std::string path);

  std::optional<std::string_view> text(SourceFile file) override;
  std::string path(SourceFile file) const override;
  SourceFile resolve_include(std::string_view path, SourceFile including) override;

private:
  struct Entry {
    std::string path;
    std::string text;
    bool readable = true;
  };
  std::deque<Entry> files_; // id = index + 1
};

/// Files on disk, decoded as UTF-8 (a byte-order mark dropped; UTF-16 with its mark
/// converted). Include paths have Windows syntax: `\` separates folders, and where
/// the exact spelling does not exist each component is matched ignoring case.
class DiskSourceStore : public SourceStore {
public:
  explicit DiskSourceStore(std::vector<std::string> include_dirs = {})
      : include_dirs_(std::move(include_dirs)) {}

  /// Opens (or finds again) a file by path; fails when it does not exist.
  Result<SourceFile> open(std::string_view path);

  std::optional<std::string_view> text(SourceFile file) override;
  std::string path(SourceFile file) const override;
  SourceFile resolve_include(std::string_view path, SourceFile including) override;

private:
  struct Entry {
    std::string path;
    std::optional<std::string> text; // read on first use
    bool read_failed = false;
  };
  SourceFile intern(std::string path);

  std::vector<std::string> include_dirs_;
  std::deque<Entry> files_;
};

} // namespace kestrine
