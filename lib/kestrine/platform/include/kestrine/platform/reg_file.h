// Reading `.reg` registry exports into a `MemoryRegistry`.
//
// Both export forms are read: "REGEDIT4" (ANSI text) and "Windows Registry Editor
// Version 5.00" (usually UTF-16LE with a byte-order mark):
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Embarcadero\BDS\23.0]
//   "RootDir"="C:\\Program Files (x86)\\Embarcadero\\Studio\\23.0\\"
//   "Count"=dword:00000002
//   "Path"=hex(2):25,00,50,00,00,00
//   "List"=hex(7):41,00,00,00,00,00
//
// String values, `dword:`, `hex:` and `hex(N):` data, "@" for the default value, "-" to
// delete a value, "[-KEY]" to delete a key, ";" comment lines and lines continued by a
// final backslash are understood. Keys must lie under HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE.
#pragma once

#include <string_view>

#include "kestrine/platform/memory_registry.h"
#include "support/error.h"

namespace kestrine::platform {

/// Applies the export in `bytes` (the raw file contents) to `registry`. Fails with
/// "line N: ..." on the first malformed line; `registry` then holds the lines before it.
Result<void> apply_reg_file(std::string_view bytes, MemoryRegistry &registry);

/// A fresh registry holding the export file at `path` (a Windows-syntax path).
Result<MemoryRegistry> load_reg_file(std::string_view path);

} // namespace kestrine::platform
