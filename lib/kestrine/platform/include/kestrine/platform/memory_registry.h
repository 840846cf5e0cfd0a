// A registry held in memory, for tests and for `.reg` fixtures.
//
//   MemoryRegistry reg;
//   reg.set_string(RegRoot::CurrentUser, "Software\\Embarcadero\\BDS\\23.0", "RootDir", "C:\\D\\");
//   reg.open_key(RegRoot::CurrentUser, "software\\embarcadero\\bds\\23.0")  // found
//
// Keys and values are listed in the order they were first created; setting a value that
// exists (names ignoring ASCII case) replaces its data in place. Open handles share the
// tree; the registry must outlive them and must not change while they are used.
#pragma once

#include <memory>

#include "kestrine/platform/registry.h"

namespace kestrine::platform {

class MemoryRegistry final : public Registry {
public:
  MemoryRegistry();
  ~MemoryRegistry() override;
  MemoryRegistry(MemoryRegistry &&) noexcept;
  MemoryRegistry &operator=(MemoryRegistry &&) noexcept;

  Result<RegKeyHandle> open_key(RegRoot root, std::string_view path) const override;

  /// Creates the key and its missing parents.
  void create_key(RegRoot root, std::string_view path);
  /// Removes the key and everything below it; nothing happens when it is missing.
  void delete_key(RegRoot root, std::string_view path);
  /// Creates the key when needed and sets the value.
  void set_value(RegRoot root, std::string_view path, RegValue value);
  /// Removes one value; nothing happens when it is missing.
  void delete_value(RegRoot root, std::string_view path, std::string_view name);

  /// Shorthands that encode the data as Windows does.
  void set_string(RegRoot root, std::string_view path, std::string_view name, std::string_view text,
                  RegType type = RegType::Sz);
  void set_multi_string(RegRoot root, std::string_view path, std::string_view name,
                        const std::vector<std::string> &texts);
  void set_dword(RegRoot root, std::string_view path, std::string_view name, uint32_t value);

  struct Node;

private:
  std::shared_ptr<Node> roots_[2];
};

} // namespace kestrine::platform
