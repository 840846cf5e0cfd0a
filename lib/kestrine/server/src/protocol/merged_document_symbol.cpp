/*
 * Turns a tree of document symbols into JSON, with the two `write` overloads calling each other
 * down the levels.
 */
#include "kestrine/server/protocol/merged_document_symbol.h"

namespace kestrine::server::protocol {

json write(const MergedDocumentSymbol &symbol) {
  json::object_t out;
  // Eight is the number of members when all the optional ones are present.
  out.reserve(8);
  // `emplace_back` appends without looking for an equal key, so each key may be added only once.
  out.emplace_back("name", symbol.name);
  if (symbol.detail)
    out.emplace_back("detail", *symbol.detail);
  out.emplace_back("kind", symbol.kind);
  if (symbol.tags) {
    json tags = json::array();
    for (uint8_t t : *symbol.tags)
      tags.push_back(t);
    out.emplace_back("tags", std::move(tags));
  }
  out.emplace_back("uri", symbol.uri.href());
  out.emplace_back("range", server::write(symbol.range));
  out.emplace_back("selectionRange", server::write(symbol.selection_range));
  // Absent children leave the key out, while an empty list is written as `[]`.
  if (symbol.children)
    out.emplace_back("children", write(*symbol.children));
  return json(std::move(out));
}

json write(const std::vector<MergedDocumentSymbol> &symbols) {
  json::array_t out;
  out.reserve(symbols.size());
  for (const auto &s : symbols)
    out.push_back(write(s));
  return json(std::move(out));
}

} // namespace kestrine::server::protocol
