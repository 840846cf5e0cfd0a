/*
 * Lists the conditional symbols that are defined for a compiler version and target platform.
 * predefined_symbols puts general symbols first, then the platform's table filtered by version,
 * then the reference counting symbols chosen through has_autorefcount. Versions are compared by
 * their numeric value, which also indexes the VER table, so the order of the enumerators matters
 * throughout. is_64bit stands apart and answers from the platform alone.
 */
#include "kestrine/sema/predefined_symbols.h"

#include <span>

namespace kestrine {

namespace {

// A platform symbol present from version `since` on.
struct PlatformSymbol {
  // Points at string literals, which live as long as the program, so the views handed out by
  // predefined_symbols stay valid.
  std::string_view name;
  // A numeric CompilerVersion value, not a VER number: 7 stands for the version at index 7 of
  // kVersionSymbols, VER230. The default 0 means present from the first version on.
  uint8_t since = 0;
};

using P = TargetPlatform;
using V = CompilerVersion;

// The order within a table is the order of the output. Here CPU386 is present from the start,
// while CPUX86 joins at version 7 and CPU32BITS at 13.
constexpr PlatformSymbol kSymbols0[] = {{"MSWINDOWS"},
                                        {"WIN32"},
                                        {"CPU386"},
                                        {"CPUX86", 7},
                                        {"CPU32BITS", 13},
                                        {"ASSEMBLER"},
                                        {"UNDERSCOREIMPORTNAME", 9}};
constexpr PlatformSymbol kSymbols1[] = {
    {"MSWINDOWS"}, {"WIN64"}, {"CPUX64"}, {"CPU64BITS", 13}, {"ASSEMBLER"}};
constexpr PlatformSymbol kSymbols2[] = {{"_MACOS"},
                                        {"MACOS"},
                                        {"MACOS32"},
                                        {"OSX", 13},
                                        {"OSX32", 13},
                                        {"POSIX"},
                                        {"POSIX32"},
                                        {"CPU386"},
                                        {"CPUX86"},
                                        {"CPU32BITS", 13},
                                        {"ASSEMBLER"},
                                        {"ALIGN_STACK"},
                                        {"PC_MAPPED_EXCEPTIONS"},
                                        {"PIC"},
                                        {"UNDERSCOREIMPORTNAME", 9}};
constexpr PlatformSymbol kSymbols3[] = {{"_MACOS"},    {"MACOS"}, {"MACOS64"},       {"OSX"},
                                        {"OSX64"},     {"POSIX"}, {"POSIX64"},       {"CPUX64"},
                                        {"CPU64BITS"}, {"PIC"},   {"EXTERNALLINKER"}};
constexpr PlatformSymbol kSymbols4[] = {
    {"_MACOS"},  {"MACOS"},  {"MACOS64"},  {"OSX"},       {"OSX64"}, {"POSIX"},
    {"POSIX64"}, {"CPUARM"}, {"CPUARM64"}, {"CPU64BITS"}, {"PIC"},   {"EXTERNALLINKER"}};
constexpr PlatformSymbol kSymbols5[] = {
    {"MACOS"}, {"MACOS32"}, {"POSIX"},    {"POSIX32"},       {"IOS"},
    {"IOS32"}, {"CPUARM"},  {"CPUARM32"}, {"CPU32BITS", 13}, {"EXTERNALLINKER"}};
constexpr PlatformSymbol kSymbols6[] = {{"POSIX"},     {"POSIX64"},       {"IOS"},    {"IOS64"},
                                        {"MACOS"},     {"MACOS64"},       {"CPUARM"}, {"CPUARM64"},
                                        {"CPU64BITS"}, {"EXTERNALLINKER"}};
// The 32-bit simulator has the x86 processor symbols, unlike the 32-bit device table, which has
// the ARM ones.
constexpr PlatformSymbol kSymbols7[] = {{"MACOS"},         {"MACOS32"},
                                        {"POSIX"},         {"POSIX32"},
                                        {"IOS"},           {"IOS32"},
                                        {"CPU386"},        {"CPUX86"},
                                        {"CPU32BITS", 13}, {"ASSEMBLER"},
                                        {"ALIGN_STACK"},   {"PC_MAPPED_EXCEPTIONS"},
                                        {"PIC"},           {"UNDERSCOREIMPORTNAME", 9}};
constexpr PlatformSymbol kSymbols8[] = {
    {"POSIX"},  {"POSIX64"},  {"IOS"},       {"IOS64"},          {"MACOS"},        {"MACOS64"},
    {"CPUARM"}, {"CPUARM64"}, {"CPU64BITS"}, {"EXTERNALLINKER"}, {"iOSSimulator"}, {"PIC"}};
constexpr PlatformSymbol kSymbols9[] = {{"POSIX"},         {"POSIX32"}, {"ANDROID"},
                                        {"ANDROID32"},     {"CPUARM"},  {"CPUARM32"},
                                        {"CPU32BITS", 13}, {"PIC"},     {"EXTERNALLINKER"}};
constexpr PlatformSymbol kSymbols10[] = {{"POSIX"},     {"POSIX64"}, {"ANDROID"},
                                         {"ANDROID64"}, {"CPUARM"},  {"CPUARM64"},
                                         {"CPU64BITS"}, {"PIC"},     {"EXTERNALLINKER"}};
constexpr PlatformSymbol kSymbols11[] = {{"POSIX"},   {"POSIX64"}, {"LINUX"},
                                         {"LINUX64"}, {"CPUX64"},  {"CPU64BITS"},
                                         {"PIC"},     {"ELF"},     {"EXTERNALLINKER"}};

// The switch has no default, so a compiler that checks enum switches can warn when a platform is
// added without a table.
std::span<const PlatformSymbol> platform_symbols(TargetPlatform platform) {
  switch (platform) {
  case P::Win32: return kSymbols0;
  case P::Win64:
  case P::Win64x: return kSymbols1;
  case P::OSX32: return kSymbols2;
  case P::OSX64: return kSymbols3;
  case P::OSXArm64: return kSymbols4;
  case P::iOSDevice32: return kSymbols5;
  case P::iOSDevice64: return kSymbols6;
  case P::iOSSimulator32: return kSymbols7;
  case P::iOSSimulatorArm64: return kSymbols8;
  case P::Android32: return kSymbols9;
  case P::Android64: return kSymbols10;
  case P::Linux64: return kSymbols11;
  }
  // Reached for a value that matches no case. The empty span then adds no platform symbols.
  return {};
}

// Indexed by the numeric version, so a new entry must take the same position as its enumerator.
constexpr std::string_view kVersionSymbols[] = {
    "VER150", "VER170", "VER180", "VER185", "VER200", "VER210", "VER220", "VER230",
    "VER240", "VER250", "VER260", "VER270", "VER280", "VER290", "VER300", "VER310",
    "VER320", "VER330", "VER340", "VER350", "VER360", "VER370"};
// Checks the count alone. Two swapped entries would still compile and give the wrong VER symbol.
static_assert(std::size(kVersionSymbols) == env::kCompilerVersionCount);

} // namespace

// The supported versions differ by platform: the 32-bit iOS targets have it for values 8 to 17,
// Android64 for 17 alone and Linux64 for 16 alone. From 18 on, which is VER340, no platform has
// it.
bool has_autorefcount(CompilerVersion version, TargetPlatform platform) {
  auto v = static_cast<uint8_t>(version);
  if (v >= 18)
    return false;
  switch (platform) {
  case P::iOSDevice32:
  case P::iOSSimulator32: return v >= 8;
  case P::iOSDevice64: return v >= 13;
  case P::Android32: return v >= 10;
  case P::Android64: return v == 17;
  case P::Linux64: return v == 16;
  default: return false;
  }
}

bool is_64bit(TargetPlatform platform) {
  switch (platform) {
  case P::Win64:
  case P::Win64x:
  case P::OSX64:
  case P::OSXArm64:
  case P::iOSDevice64:
  case P::iOSSimulatorArm64:
  case P::Android64:
  case P::Linux64: return true;
  default: return false;
  }
}

std::vector<std::string_view> predefined_symbols(CompilerVersion version, TargetPlatform platform) {
  std::vector<std::string_view> out;
  // An unavailable pair gives an empty list, without even DCC, so callers can tell it from a valid
  // one.
  if (!env::available_in(version, platform))
    return out;
  auto v = static_cast<uint8_t>(version);
  out.push_back("DCC");
  // This version gets two VER symbols: VER180 here and then its own entry from the table.
  if (version == V::Delphi2007)
    out.push_back("VER180");
  out.push_back(kVersionSymbols[v]);
  out.push_back("CONDITIONALEXPRESSIONS");
  if (version != V::Delphi7)
    out.push_back("NATIVECODE");
  if (v >= 4)
    out.push_back("UNICODE");
  for (const PlatformSymbol &s : platform_symbols(platform))
    if (v >= s.since)
      out.push_back(s.name);
  if (has_autorefcount(version, platform)) {
    out.push_back("AUTOREFCOUNT");
    out.push_back("NEXTGEN");
    out.push_back("WEAKINSTREF");
  }
  // Depends on the version alone, so it is separate from the block above. iOSDevice32 at version 8
  // gets WEAKINSTREF but not WEAKREF, and Win32 at version 9 gets the reverse.
  if (v >= 9) {
    out.push_back("WEAKREF");
    out.push_back("WEAKINTFREF");
  }
  return out;
}

} // namespace kestrine
