// Read access to a Windows-style registry.
//
// A `Registry` opens keys under HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE; an open key
// (`RegistryKey`) lists its subkeys and values in registry order, answers value queries
// and opens subkeys or a second handle to itself. Key and value names compare ignoring
// ASCII case and are listed as spelled. Values keep the raw bytes Windows stores (strings
// as UTF-16LE with their NUL):
//
//   auto key = registry.open_key(RegRoot::CurrentUser, "Software\\Embarcadero\\BDS\\23.0");
//   auto root = read_string_value(*key.value()->query_value("RootDir"));
//
// On this platform the process registry (`process_registry()`) is empty.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.h"

namespace kestrine::platform {

enum class RegRoot : unsigned char { CurrentUser, LocalMachine };

/// "HKEY_CURRENT_USER" or "HKEY_LOCAL_MACHINE".
std::string_view reg_root_name(RegRoot root);

/// Value types with their Windows numbers.
enum class RegType : uint32_t {
  None = 0,
  Sz = 1,
  ExpandSz = 2,
  Binary = 3,
  Dword = 4,
  DwordBigEndian = 5,
  Link = 6,
  MultiSz = 7,
  ResourceList = 8,
  FullResourceDescriptor = 9,
  ResourceRequirementsList = 10,
  Qword = 11,
};

/// "REG_SZ", "REG_DWORD", ...; "type N" for numbers without a name.
std::string reg_type_name(RegType type);

struct RegValue {
  std::string name; // as spelled; "" is the default value
  RegType type = RegType::None;
  std::vector<uint8_t> data; // raw bytes
};

class RegistryKey;
using RegKeyHandle = std::unique_ptr<RegistryKey>;

/// An open key; closing is dropping the handle. Handles are independent of each other.
class RegistryKey {
public:
  virtual ~RegistryKey() = default;
  /// The full display path ("HKEY_CURRENT_USER\Software\X") for messages.
  virtual const std::string &path() const = 0;
  /// Opens `subpath` ("A\B") below this key; "" opens a second handle to this key.
  virtual Result<RegKeyHandle> open_subkey(std::string_view subpath) const = 0;
  /// Names of the direct subkeys in registry order.
  virtual Result<std::vector<std::string>> subkey_names() const = 0;
  /// Every value in registry order.
  virtual Result<std::vector<RegValue>> values() const = 0;
  /// One value by name; the error names the key and value when it is missing.
  virtual Result<RegValue> query_value(std::string_view name) const = 0;
};

class Registry {
public:
  virtual ~Registry() = default;
  /// Opens `path` ("Software\X\Y") under `root` for reading.
  virtual Result<RegKeyHandle> open_key(RegRoot root, std::string_view path) const = 0;
};

/// The registry of this process: empty here, so every open fails as for a missing key.
const Registry &process_registry();

/// Text of a string value (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ): decoded from UTF-16LE,
/// trailing NULs removed, environment references not expanded; in REG_MULTI_SZ values
/// every NUL between two strings becomes "\n". Other types are an error.
Result<std::string> read_string_value(const RegValue &value);

/// Whether `read_string_value` accepts the type.
bool is_string_type(RegType type);

/// The error for a key that does not exist, as every implementation reports it.
Error missing_key_error(std::string_view display_path);

} // namespace kestrine::platform
