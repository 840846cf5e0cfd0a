/*
 * Checks which conditional symbols are predefined for a compiler version and target platform. The
 * table test compares the complete list as one string, so a missing, extra or reordered symbol
 * fails. The last test looks only at the spelling of a single symbol.
 */
#include "kestrine/sema/predefined_symbols.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

namespace kestrine {
namespace {

using V = CompilerVersion;
using P = TargetPlatform;

// Puts one space between symbols and none at either end; an empty list gives an empty string.
std::string joined(V v, P p) {
  std::string out;
  for (std::string_view s : predefined_symbols(v, p)) {
    if (!out.empty())
      out += ' ';
    out += s;
  }
  return out;
}

// Neighbouring versions on one platform show where the lists change: for Android64, AUTOREFCOUNT,
// NEXTGEN and WEAKINSTREF are present for Delphi103 and gone for Delphi104.
TEST(PredefinedSymbols, VersionAndPlatformPairs) {
  struct Case {
    V version;
    P platform;
    const char *symbols;
  } cases[] = {
      {V::Delphi7, P::Win32, "DCC VER150 CONDITIONALEXPRESSIONS MSWINDOWS WIN32 CPU386 ASSEMBLER"},
      {V::Delphi2007, P::Win32,
       "DCC VER180 VER185 CONDITIONALEXPRESSIONS NATIVECODE MSWINDOWS WIN32 CPU386 ASSEMBLER"},
      {V::Delphi11, P::Win64,
       "DCC VER350 CONDITIONALEXPRESSIONS NATIVECODE UNICODE MSWINDOWS WIN64 CPUX64 CPU64BITS "
       "ASSEMBLER WEAKREF WEAKINTFREF"},
      {V::Delphi103, P::Android64,
       "DCC VER330 CONDITIONALEXPRESSIONS NATIVECODE UNICODE POSIX POSIX64 ANDROID ANDROID64 "
       "CPUARM CPUARM64 CPU64BITS PIC EXTERNALLINKER AUTOREFCOUNT NEXTGEN WEAKINSTREF WEAKREF "
       "WEAKINTFREF"},
      {V::Delphi104, P::Android64,
       "DCC VER340 CONDITIONALEXPRESSIONS NATIVECODE UNICODE POSIX POSIX64 ANDROID ANDROID64 "
       "CPUARM CPUARM64 CPU64BITS PIC EXTERNALLINKER WEAKREF WEAKINTFREF"},
      {V::Delphi103, P::OSX32,
       "DCC VER330 CONDITIONALEXPRESSIONS NATIVECODE UNICODE _MACOS MACOS MACOS32 OSX OSX32 POSIX "
       "POSIX32 CPU386 CPUX86 CPU32BITS ASSEMBLER ALIGN_STACK PC_MAPPED_EXCEPTIONS PIC "
       "UNDERSCOREIMPORTNAME WEAKREF WEAKINTFREF"},
      {V::Delphi104, P::OSX32, ""},
      {V::Delphi11, P::Win64x, ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(joined(c.version, c.platform), c.symbols)
        << env::name(c.version) << " " << env::name(c.platform);
}

// The comparison is case-sensitive, so an all-capitals form like that of the other symbols would
// not be found.
TEST(PredefinedSymbols, SimulatorSymbolKeepsItsSpelling) {
  auto symbols = predefined_symbols(V::Delphi12, P::iOSSimulatorArm64);
  EXPECT_NE(std::find(symbols.begin(), symbols.end(), "iOSSimulator"), symbols.end());
}

} // namespace
} // namespace kestrine
