// The library settings of one platform of a Delphi installation.
//
// The IDE keeps them as twelve values of its library key ("Library" or
// "Library\<platform>"); list values are ";"-separated:
//
//   "Search Path" = "$(BDSLIB)\$(Platform)\release; $(BDS)\Imports;"
//     -> search_path {"$(BDSLIB)\$(Platform)\release", "$(BDS)\Imports"}
//
// $(NAME) references are kept as written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kestrine/platform/registry.h"
#include "support/error.h"

namespace kestrine::env {

struct LibraryPaths {
  std::vector<std::string> browsing_path;
  std::vector<std::string> debug_dcu_path;
  std::string hpp_output_directory;
  std::vector<std::string> language_library_path;
  std::vector<std::string> namespace_search_path;
  std::string package_dcp_output;
  std::string package_dpl_output;
  std::vector<std::string> package_search_path;
  std::vector<std::string> search_path;
  std::vector<std::string> translated_debug_library_path;
  std::vector<std::string> translated_library_path;
  std::vector<std::string> translated_resource_path;

  /// Reads the record from an open library key through a second handle; the caller's
  /// handle stays open. Fields the key lacks stay empty. Fails when a field's value is
  /// not a string, a field's name is a subkey, or a skipped value (here or in a skipped
  /// subkey) has a type other than string, binary or number.
  static Result<LibraryPaths> read(const platform::RegistryKey &key);

  friend bool operator==(const LibraryPaths &, const LibraryPaths &) = default;
};

/// One field of the record: its registry value name and where it lives.
struct LibraryPathField {
  std::string_view name;
  std::vector<std::string> LibraryPaths::*list; // null for a single path
  std::string LibraryPaths::*single;            // null for a list
};

/// The twelve fields in record order.
extern const LibraryPathField kLibraryPathFields[12];

/// Splits at ";", drops a final empty piece and trims Unicode white space from each
/// piece; empty pieces in between stay.
std::vector<std::string> read_path_list(std::string_view text);

} // namespace kestrine::env
