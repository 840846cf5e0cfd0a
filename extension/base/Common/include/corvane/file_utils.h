// Path, file, environment and date-time helpers the extension's parts share.
//
//   CombinePath("/home/u/a", "..\\b")          -> "/home/u/b"
//   CombinePath("C:\\A\\B", "..\\C")          -> "C:\\A\\C"
//   HasFileExt("Readme.TXT", ".txt")           -> true
//   GetFileVersionString("/usr/bin/true")      -> "0.0.0.0"
//   DateTimeToUnix(EncodeDateTime(1970, 1, 2)) -> 86400
//
// Paths may have Windows syntax ("\", drive letters) as the IDE's files write them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane/clock.h"

namespace corvane::utils {

/// True for a non-empty path that starts with no separator ("\" or "/") and has no drive
/// colon as its second character.
bool IsRelativePath(std::string_view path);

/// `path` unchanged when it is not relative; joined to a relative `base` as text; else
/// taken against `base` with "." and ".." resolved (no length limit).
std::string CombinePath(std::string_view base, std::string_view path);

/// Creates `folder` and its parents; `EInOutError` "Cannot access or create the path:
/// \"<folder>\"" when that fails.
void ForceDirectoriesOrRaise(const std::string &folder);

/// The file name without its extension: "C:\\x\\Unit1.pas" -> "Unit1".
std::string ExtractFileNameWithoutExt(std::string_view path);
/// Whether the file's extension, with its dot, is `ext`, ignoring ASCII case.
bool HasFileExt(std::string_view file_name, std::string_view ext);
bool HasAnyFileExt(std::string_view file_name, std::initializer_list<std::string_view> exts);

/// The user's data folder with a trailing "/": `$XDG_DATA_HOME` when it is absolute, else
/// `$HOME/.local/share`; "" when neither is set.
std::string GetLocalAppDataPath();

struct TFileVersion {
  uint16_t Major = 0, Minor = 0, Release = 0, Build = 0;
  friend bool operator==(const TFileVersion &, const TFileVersion &) = default;
};

/// The version note our programs and libraries carry; 0.0.0.0 for a file that is missing,
/// not ELF or has no such note. A file that cannot be read raises `EOSError`.
TFileVersion GetFileVersion(const std::string &file);
/// "%d.%d.%d.%d" of `GetFileVersion`.
std::string GetFileVersionString(const std::string &file);

using TEnvironmentPair = std::pair<std::string, std::string>;
/// The process environment in order, each entry split at its first "=" (an entry without
/// one is all name; one starting with "=" has an empty name).
std::vector<TEnvironmentPair> GetEnvironmentVariables();
/// The same split of a null-ended list of entries.
std::vector<TEnvironmentPair> SplitEnvironment(const char *const *entries);

/// Seconds since 1970-01-01 00:00, rounded to the nearest; 64-bit, so past 2038.
int64_t DateTimeToUnix(TDateTime value);
/// `DateTimeToUnix` of a local date-time taken to universal time in the local zone.
int64_t DateTimeToUnixUtc(TDateTime local);

} // namespace corvane::utils
