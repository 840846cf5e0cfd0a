// A table keyed by JSON-RPC method name, where names compare folding ASCII letters only.
//
//   TMethodMap<int> m;  m.Set("textDocument/didOpen", 1);
//   m.Find("TEXTDOCUMENT/DIDOPEN");   // points at 1
//   m.Find("textdocument/dİdopen");   // null: only 'A'..'Z' fold
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "support/ascii.h"

namespace corvane::jsonrpc {

template <class V> class TMethodMap {
public:
  /// Adds or replaces the entry of `name`.
  void Set(std::string_view name, V value) { map_[Fold(name)] = std::move(value); }
  /// The entry of `name`, or null. Does not change the table; safe to call from several
  /// threads once the table is filled.
  const V *Find(std::string_view name) const {
    auto found = map_.find(Fold(name));
    return found == map_.end() ? nullptr : &found->second;
  }

private:
  static std::string Fold(std::string_view name) {
    std::string folded(name);
    for (char &c : folded)
      c = kestrine::ascii_lower(c);
    return folded;
  }
  std::unordered_map<std::string, V> map_;
};

} // namespace corvane::jsonrpc
