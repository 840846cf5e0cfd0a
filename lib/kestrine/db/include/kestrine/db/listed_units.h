// The units a project's main source lists with their files (`uses X in 'x.pas'`), in the
// order it lists them, each with its record or the reason its file cannot be read:
//
//   listed_units(db, package)
//     -> {"Good",    "/work/App/Src/Good.pas",    info of Good, ""}
//        {"Missing", "/work/App/Src/Missing.pas", none,         "No such file or directory"}
//        {"Folder",  "/work/App/Src/Folder.pas",  none,         "Is a directory"}
//
// Units listed without a file (`uses System.SysUtils`) are found along the search paths
// and are not among them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kestrine/db/database.h"

namespace kestrine::db {

/// One unit a main source lists with its file.
struct ListedUnit {
  CompactText name; // as listed
  std::string
      path; // the file on this machine, or the listed path joined to the main source's folder
  std::optional<UnitInfoId> info; // the package's unit; none when the file cannot be read
  std::string unreadable; // why not ("No such file or directory", "Is a directory", ...); empty
                          // when readable
};

/// The units the main source of `package` lists with their files, in listed order; none
/// for a package without a main source. Whether each file can be read is asked of the
/// disk at every call (not tracked): it must be a regular file that this process may open.
/// Never waits on a pipe or device.
std::vector<ListedUnit> listed_units(Database &db, PackageId package);

} // namespace kestrine::db
