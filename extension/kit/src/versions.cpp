/*
 * Looks up the identifier, display name and core package of an IDE version in one constant table.
 * The enum value is the row index, so the rows must follow the order of the enum. The assertions
 * check the number of rows and the last enumerator, not the order.
 */
#include "fennick/versions.h"

namespace fennick::versions {

namespace {

// The views refer to string literals, so results stay valid for as long as this module is loaded.
struct VersionRow {
  std::string_view id;
  std::string_view name;
  std::string_view core_package;
};

// In the order of `TIdeVersion`.
constexpr VersionRow kVersions[] = {
    {"Delphi7", "Delphi 7", "coreide70.bpl"},
    {"Delphi2005", "Delphi 2005", "coreide90.bpl"},
    {"Delphi2006", "Delphi 2006", "coreide100.bpl"},
    {"Delphi2007", "Delphi 2007", "coreide100.bpl"},
    {"Delphi2009", "Delphi 2009", "coreide120.bpl"},
    {"Delphi2010", "Delphi 2010", "coreide140.bpl"},
    {"DelphiXE", "Delphi XE", "coreide150.bpl"},
    {"DelphiXE2", "Delphi XE2", "coreide160.bpl"},
    {"DelphiXE3", "Delphi XE3", "coreide170.bpl"},
    {"DelphiXE4", "Delphi XE4", "coreide180.bpl"},
    {"DelphiXE5", "Delphi XE5", "coreide190.bpl"},
    {"DelphiXE6", "Delphi XE6", "coreide200.bpl"},
    {"DelphiXE7", "Delphi XE7", "coreide210.bpl"},
    {"DelphiXE8", "Delphi XE8", "coreide220.bpl"},
    {"Delphi10", "Delphi 10", "coreide230.bpl"},
    {"Delphi101", "Delphi 10.1", "coreide240.bpl"},
    {"Delphi102", "Delphi 10.2", "coreide250.bpl"},
    {"Delphi103", "Delphi 10.3", "coreide260.bpl"},
    {"Delphi104", "Delphi 10.4", "coreide270.bpl"},
    {"Delphi11", "Delphi 11", "coreide280.bpl"},
    {"Delphi12", "Delphi 12", "coreide290.bpl"},
    {"Delphi13", "Delphi 13", "coreide370.bpl"},
};
static_assert(std::size(kVersions) == kIdeVersionCount);
// Makes the last enumerator index the last row. A new version therefore needs its enumerator, its
// row, the count and this line changed together.
static_assert(static_cast<size_t>(TIdeVersion::Delphi13) + 1 == kIdeVersionCount);

// The index is not checked, so `version` must be an enumerator that has a row.
const VersionRow &Row(TIdeVersion version) { return kVersions[static_cast<size_t>(version)]; }

} // namespace

std::string_view IdeVersionId(TIdeVersion version) { return Row(version).id; }
std::string_view IdeVersionName(TIdeVersion version) { return Row(version).name; }
// Does not identify a version: Delphi 2006 and 2007 both give `coreide100.bpl`.
std::string_view IdeCorePackage(TIdeVersion version) { return Row(version).core_package; }

} // namespace fennick::versions
