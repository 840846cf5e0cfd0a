/*
 * Runs the queries of a small parser on top of an incremental engine. Parse reads a source text,
 * creates a tracked item for each entry and may assign that item's doc; Sum fetches the parse and
 * then ItemValue for each id, so dependencies arise from the fetches made inside the bodies. Apart
 * from Lengthy, the bodies here count their runs in the shared storage, which shows whether a
 * fetch ran a body or reused a result. Within Parse an item must exist before its tag or doc can
 * be set.
 */
#include "parse_db.h"

#include <sstream>

#include "kestrine/incr/derived_impl.h"

namespace parse {

namespace {
std::string trim(std::string s) {
  size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
  // Empty or all-space text has no first non-space and gives an empty string; " a " gives b = e =
  // 1, so one character is kept.
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}
} // namespace

std::vector<ItemId> Parse::execute(ParseDb &db, SourceId src) {
  ++db.s().runs_parse;
  std::string text = db.s().sources.data(db, src);
  bool docs = true;
  if (text.starts_with("nodoc|")) {
    docs = false;
    text = text.substr(6);
  }
  std::vector<ItemId> out;
  std::stringstream in(text);
  for (std::string entry; std::getline(in, entry, ';');) {
    entry = trim(entry);
    if (entry.empty())
      continue;
    size_t eq = entry.find('='), colon = entry.find(':');
    Item item;
    item.name = trim(entry.substr(0, eq));
    // For "a=1:5", eq is 1 and colon is 3, so one character from position 2 is parsed. Text
    // without a number makes stoi throw, after earlier entries have already become items.
    item.value = std::stoi(
        entry.substr(eq + 1, colon == std::string::npos ? std::string::npos : colon - eq - 1));
    ItemId id = db.s().items.new_struct(db, std::move(item));
    if (colon != std::string::npos)
      db.s().items.set_late(db, id, &Item::tag,
                            static_cast<uint32_t>(std::stoul(entry.substr(colon + 1))));
    if (db.s().read_doc_first)
      db.s().item_doc.fetch(db, id);
    if (docs)
      db.s().item_doc.specify(db, id, "doc of " + db.s().items.data(db, id).name);
    out.push_back(id);
  }
  // Created after the items, so its creation number follows theirs.
  if (db.s().group_items)
    db.s().groups.new_struct(db, Group{out.size()});
  return out;
}

int ItemValue::execute(ParseDb &db, ItemId item) {
  ++db.s().runs_value;
  return db.s().items.data(db, item).value;
}

int Sum::execute(ParseDb &db, SourceId src) {
  ++db.s().runs_sum;
  int sum = 0;
  for (ItemId item : db.s().parse.fetch(db, src))
    sum += db.s().item_value.fetch(db, item);
  return sum;
}

uint32_t TagOf::execute(ParseDb &db, ItemId item) {
  ++db.s().runs_tag;
  return db.s().items.late(db, item, &Item::tag);
}

std::string ItemDoc::execute(ParseDb &db, ItemId) {
  ++db.s().runs_doc;
  return "computed";
}
// Names the item as the entity, so only the query that created it may specify its doc.
incr::DatabaseKeyIndex ItemDoc::specify_entity(ParseDb &db, ItemId key) {
  return db.s().items.key_index(key);
}
incr::DatabaseKeyIndex LengthDoc::specify_entity(ParseDb &db, ItemId key) {
  return db.s().items.key_index(key);
}

Counted Length::execute(ParseDb &db, SourceId src) {
  ++db.s().runs_length;
  return Counted(static_cast<int>(db.s().sources.data(db, src).size()));
}
Counted Lengthy::execute(ParseDb &db, SourceId src) {
  // Gives the memo the DerivedUntracked origin, whose value eviction keeps.
  db.runtime().report_untracked_read();
  return Counted(static_cast<int>(db.s().sources.data(db, src).size()));
}

} // namespace parse

// The header declares these instantiations extern, so a query added there needs its definition
// here too.
template class kestrine::incr::DerivedIngredient<parse::Parse>;
template class kestrine::incr::DerivedIngredient<parse::ItemValue>;
template class kestrine::incr::DerivedIngredient<parse::Sum>;
template class kestrine::incr::DerivedIngredient<parse::TagOf>;
template class kestrine::incr::DerivedIngredient<parse::ItemDoc>;
template class kestrine::incr::DerivedIngredient<parse::Length>;
template class kestrine::incr::DerivedIngredient<parse::Lengthy>;
template class kestrine::incr::DerivedIngredient<parse::LengthDoc>;
