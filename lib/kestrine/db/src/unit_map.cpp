/*
 * Maps unit names, whatever their case, to the spelling of their files in one directory.
 * read_unit_map gathers the stems of the .pas files, build_unit_map drops repeats and stores each
 * folded name in an FST with its index into `names`, and find folds its argument and follows that
 * index back. Both sides must fold alike, or stored names are no longer found.
 */
#include "kestrine/db/unit_map.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "fst/builder.h"
#include "support/unicode.h"
#include "kestrine/types/sym_table.h"
#include "support/fatal.h"
#include "support/path_join.h"

namespace kestrine::db {

namespace {

constexpr size_t kBuilderCapacity = 10240;
// Unit names fit in a stack buffer for lookups; longer ones cannot be units.
constexpr size_t kMaxLookupName = 1024;

// Folds ASCII letters only; the bytes of other UTF-8 characters pass unchanged.
char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

std::string folded(std::string_view s) {
  std::string out(s);
  for (char &c : out)
    c = fold(c);
  return out;
}

} // namespace

// The returned view points into `names`, so it must not outlive the map.
std::optional<std::string_view> UnitMap::find(std::string_view name) const {
  if (name.size() > kMaxLookupName || names.empty())
    return std::nullopt;
  char buffer[kMaxLookupName];
  for (size_t i = 0; i < name.size(); ++i)
    buffer[i] = fold(name[i]);
  std::optional<uint64_t> index = map.get(std::string_view(buffer, name.size()));
  if (!index || *index >= names.size())
    return std::nullopt;
  return names[*index].view();
}

// Cuts at the last dot: "A.B.pas" gives "A.B", while ".pas" has no stem and is refused. The result
// is a view into `file_name`.
std::optional<std::string_view> unit_file_stem(std::string_view file_name) {
  size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || file_name.size() - dot - 1 != 3)
    return std::nullopt;
  if (!types::ascii_iequals(file_name.substr(dot + 1), "pas"))
    return std::nullopt;
  std::string_view stem = file_name.substr(0, dot);
  if (!platform::is_valid_utf8(stem))
    return std::nullopt;
  return stem;
}

UnitMap build_unit_map(std::vector<compact_text::CompactText> names) {
  std::sort(names.begin(), names.end(),
            [](const auto &a, const auto &b) { return a.view() < b.view(); });
  // One name per folded spelling: the first in byte order wins.
  std::vector<compact_text::CompactText> kept;
  std::vector<std::pair<std::string, uint64_t>> keys;
  keys.reserve(names.size());
  std::vector<std::string> seen;
  for (auto &name : names) {
    std::string key = folded(name.view());
    // `seen` stays sorted because each key goes in at its lower bound. Of "UNIT1" and "Unit1" the
    // first is kept, as 'N' sorts before 'n'.
    auto it = std::lower_bound(seen.begin(), seen.end(), key);
    if (it != seen.end() && *it == key)
      continue;
    seen.insert(it, key);
    keys.emplace_back(std::move(key), kept.size());
    kept.push_back(std::move(name));
  }
  // The FST builder needs ascending keys, and folding can change the order: "Zeta" sorts before
  // "alpha", but "zeta" after it.
  std::sort(keys.begin(), keys.end());
  fst::Builder builder(kBuilderCapacity);
  for (const auto &[key, index] : keys)
    if (builder.insert(key, index) != fst::Status::ok)
      kestrine::fatal("Failed to insert into FST map");
  UnitMap out;
  if (fst::Map::open(builder.finish(), out.map) != fst::Status::ok)
    kestrine::fatal("Failed to open the FST map");
  out.names = std::move(kept);
  return out;
}

Result<UnitMap> read_unit_map(std::string_view path) {
  std::string dir(path);
  std::unique_ptr<DIR, int (*)(DIR *)> d(::opendir(dir.c_str()), ::closedir);
  if (!d)
    return fail("{} (os error {})", std::strerror(errno), errno);
  std::vector<compact_text::CompactText> names;
  while (dirent *e = ::readdir(d.get())) {
    std::optional<std::string_view> stem = unit_file_stem(e->d_name);
    if (!stem)
      continue;
    std::string full = kestrine::join_path(dir, e->d_name);
    struct stat st;
    // A directory named like a unit is skipped, as is an entry that cannot be examined.
    if (::stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
      continue;
    names.emplace_back(*stem);
  }
  return build_unit_map(std::move(names));
}

} // namespace kestrine::db
