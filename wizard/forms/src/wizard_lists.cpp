/*
 * Supplies the entries the wizard's selection boxes offer, with the numbers that stand for them.
 * Compilers, platforms and charsets are compile-time tables handed out as spans, so callers share
 * the storage and own nothing. The languages come from ICU: the first call to SystemLanguages
 * reads, filters and sorts them, and later calls return the same vector. ThreadLanguageId gives
 * the user's own language as an id of the same kind, so that it can be looked up in that list.
 */
#include "docgen/forms/wizard_lists.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <unordered_set>

namespace docgen::forms {
namespace {

using models::TCompilerVersion;

// Indexed by the numeric value of TCompilerVersion: 6 is "Delphi 7", 8 is "Delphi 2005", 28 is the
// last. An entry inserted or moved here renames the versions after it.
constexpr std::array<std::string_view, 29> kCompilerNames = {
    "Delphi 1",          "Delphi 2",           "Delphi 3",
    "Delphi 4",          "Delphi 5",           "Delphi 6",
    "Delphi 7",          "Delphi 8",           "Delphi 2005",
    "Delphi 2006",       "Delphi 2007",        "Delphi 2009",
    "Delphi 2010",       "Delphi XE",          "Delphi XE2",
    "Delphi XE3",        "Delphi XE4",         "Delphi XE5",
    "Delphi XE6",        "Delphi XE7",         "Delphi XE8",
    "Delphi 10 Seattle", "Delphi 10.1 Berlin", "Delphi 10.2 Tokyo",
    "Delphi 10.3 Rio",   "Delphi 10.4 Sydney", "Delphi 11 Alexandria",
    "Delphi 12 Athens",  "Delphi 13 Florence"};

// Delphi 7 (6) comes first, then 8 to 28; 7, "Delphi 8", is left out. That gap is why the index is
// n - 7: 8 goes to 1 and 28 to 21, filling all 22 places.
constexpr auto kOffered = [] {
  std::array<TCompilerVersion, 22> offered{};
  offered[0] = TCompilerVersion::Delphi7;
  for (int n = 8; n <= 28; ++n)
    offered[n - 7] = static_cast<TCompilerVersion>(n);
  return offered;
}();

constexpr std::array<std::string_view, 13> kPlatforms = {
    "Win32",       "Win64",          "OSX32",     "OSX64",     "OSXArm64", "iOSDevice32",
    "iOSDevice64", "iOSSimulator32", "Android32", "Android64", "Linux64",  "iOSSimulatorArm64",
    "Win64x"};

// The order is that of the list, not of the numbers: OEM_CHARSET is at index 7 but has the number
// 255. Look entries up by number, not by position.
constexpr std::array<TCharsetEntry, 19> kCharsets = {{
    {"ANSI_CHARSET", 0},          {"DEFAULT_CHARSET", 1},      {"SYMBOL_CHARSET", 2},
    {"SHIFTJIS_CHARSET", 128},    {"HANGEUL_CHARSET", 129},    {"GB2312_CHARSET", 134},
    {"CHINESEBIG5_CHARSET", 136}, {"OEM_CHARSET", 255},        {"JOHAB_CHARSET", 130},
    {"HEBREW_CHARSET", 177},      {"ARABIC_CHARSET", 178},     {"GREEK_CHARSET", 161},
    {"TURKISH_CHARSET", 162},     {"VIETNAMESE_CHARSET", 163}, {"THAI_CHARSET", 222},
    {"EASTEUROPE_CHARSET", 238},  {"RUSSIAN_CHARSET", 204},    {"MAC_CHARSET", 77},
    {"BALTIC_CHARSET", 186},
}};

// The display name of `locale` in the default display locale, as UTF-8; "" on failure.
std::string DisplayName(const char *locale) {
  // A name that does not fit in 256 UTF-16 units is an ICU failure and gives "". One that fits
  // needs at most 3 bytes a unit, 768 in all, so the UTF-8 buffer is large enough.
  UChar name[256];
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = uloc_getDisplayName(locale, nullptr, name, 256, &status);
  if (U_FAILURE(status) || length <= 0)
    return {};
  char utf8[1024];
  int32_t utf8_length = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(utf8, sizeof utf8, &utf8_length, name, length, &status);
  if (U_FAILURE(status))
    return {};
  return std::string(utf8, static_cast<size_t>(utf8_length));
}

std::vector<TLanguageEntry> ReadLanguages() {
  std::vector<TLanguageEntry> languages;
  std::unordered_set<uint32_t> seen;
  int32_t count = uloc_countAvailable();
  for (int32_t i = 0; i < count; ++i) {
    const char *locale = uloc_getAvailable(i);
    // A locale without an id of its own takes its language's (en_AS gives en_US's
    // 1033): only the locale an id stands for is listed under it.
    uint32_t lcid = uloc_getLCID(locale);
    if (lcid == 0)
      continue;
    char owner[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    int32_t owner_length = uloc_getLocaleForLCID(lcid, owner, sizeof owner, &status);
    // The view uses the returned length because ICU may leave a name that just fills the buffer
    // unterminated. The insert stands last, so a locale turned down by the earlier tests does not
    // use up the id.
    if (U_FAILURE(status) || std::string_view(owner, static_cast<size_t>(owner_length)) != locale ||
        !seen.insert(lcid).second)
      continue;
    std::string name = DisplayName(locale);
    if (!name.empty())
      languages.push_back({std::move(name), lcid});
  }
  // In the collation order of the display locale; in byte order when it has none.
  UErrorCode status = U_ZERO_ERROR;
  UCollator *collator = ucol_open(nullptr, &status);
  auto before = [&](const TLanguageEntry &a, const TLanguageEntry &b) {
    if (!collator)
      return a.Name < b.Name;
    UErrorCode compared = U_ZERO_ERROR;
    return ucol_strcollUTF8(collator, a.Name.data(), static_cast<int32_t>(a.Name.size()),
                            b.Name.data(), static_cast<int32_t>(b.Name.size()),
                            &compared) == UCOL_LESS;
  };
  // The sort is stable, so names the collator treats as equal keep the order in which ICU listed
  // them.
  std::stable_sort(languages.begin(), languages.end(), before);
  if (collator)
    ucol_close(collator);
  return languages;
}

} // namespace

std::string_view CompilerDisplayName(TCompilerVersion version) {
  auto n = static_cast<size_t>(version);
  return n < kCompilerNames.size() ? kCompilerNames[n] : std::string_view();
}

std::span<const TCompilerVersion> OfferedCompilers() { return kOffered; }
std::span<const std::string_view> PlatformNames() { return kPlatforms; }
std::span<const TCharsetEntry> Charsets() { return kCharsets; }

// Built on the first call, with thread-safe initialisation by the language. A later change of
// ICU's default locale neither renames nor reorders the entries.
const std::vector<TLanguageEntry> &SystemLanguages() {
  static const std::vector<TLanguageEntry> languages = ReadLanguages();
  return languages;
}

uint32_t ThreadLanguageId() {
  // ICU's default locale follows the environment (LC_ALL, LC_MESSAGES, LANG) as the
  // program's messages do; "C" and "POSIX" name no language.
  const char *locale = uloc_getDefault();
  // 0 stands for no language, the same value ReadLanguages skips, so it matches no listed entry.
  if (!locale || std::string_view(locale).starts_with("en_US_POSIX"))
    return 0;
  return uloc_getLCID(locale);
}

} // namespace docgen::forms
