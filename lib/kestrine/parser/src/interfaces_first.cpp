// The uses scan and the bottom-up walk over the uses graph that parses interfaces before
// the units that import them.
#include "kestrine/parser/interfaces_first.h"

#include <algorithm>

#include <absl/container/flat_hash_map.h>

#include "kestrine/db/entities.h"
#include "kestrine/lexer/lexer.h"
#include "kestrine/types/sym_table.h"

namespace kestrine {

namespace {

/// The tokens of a text without its trivia.
class TokenScan {
public:
  explicit TokenScan(std::string_view text) : lexer_(text) { advance(); }

  TokenKind kind() const { return kind_; }
  std::string_view text() const { return text_; }
  bool at_end() const { return kind_ == kNoToken; }

  void advance() {
    for (;;) {
      uint32_t start = lexer_.offset();
      ScannedToken token = lexer_.scan_token(LexMode::Normal);
      if (token.kind != kNoToken && is_trivia(token.kind))
        continue;
      kind_ = token.kind;
      text_ = lexer_.text().substr(start, lexer_.offset() - start);
      return;
    }
  }

private:
  Lexer lexer_;
  TokenKind kind_ = kNoToken;
  std::string_view text_;
};

bool is_name_part(TokenKind kind) {
  return kind == TokenKind::Ident || kind == TokenKind::EscapedIdent ||
         kind == TokenKind::Directive;
}

/// The names of the clause that starts at `uses`, up to its `;`; the scan ends after it.
void read_uses_clause(TokenScan &scan, std::vector<std::string> &out) {
  scan.advance(); // uses
  std::string name;
  auto flush = [&] {
    if (!name.empty())
      out.push_back(std::move(name));
    name.clear();
  };
  for (; !scan.at_end(); scan.advance()) {
    TokenKind kind = scan.kind();
    if (is_name_part(kind)) {
      std::string_view part = scan.text();
      if (kind == TokenKind::EscapedIdent && part.starts_with('&'))
        part.remove_prefix(1);
      name += part;
    } else if (kind == TokenKind::Dot) {
      name += '.';
    } else if (kind == TokenKind::Comma) {
      flush();
    } else if (kind == TokenKind::In || kind == TokenKind::StringLiteral) {
      continue;
    } else {
      break; // `;` or anything a uses clause does not hold
    }
  }
  flush();
}

/// Moves the scan to the next `keyword` token; false at the end of the text.
bool find_keyword(TokenScan &scan, TokenKind keyword) {
  while (!scan.at_end() && scan.kind() != keyword)
    scan.advance();
  return !scan.at_end();
}

constexpr uint32_t kNoStep = UINT32_MAX;

/// A node of the walk: Tarjan's numbering, which finds the uses cycles as it goes.
struct Node {
  uint32_t index = 0;
  uint32_t low = 0;
  bool on_stack = false;            ///< in a cycle not yet closed
  uint32_t step = kNoStep;          ///< the step of its cycle's first unit, once asked for
  std::vector<db::UnitInfoId> uses; ///< while its cycle is open
};

struct Frame {
  db::UnitInfoId info;
  std::vector<db::UnitInfoId> uses;
  size_t next = 0;
};

class InterfacesFirst {
public:
  /// Appends a step to `order` where the walk asks for a unit's interface.
  InterfacesFirst(db::Database &db, std::vector<InterfaceStep> &order) : db_(db), order_(order) {}

  void walk_from(db::UnitInfoId root) {
    if (nodes_.contains(root) || !from_file(root))
      return;
    enter(root);
    while (!frames_.empty()) {
      Frame &top = frames_.back();
      if (top.next < top.uses.size()) {
        db::UnitInfoId used = top.uses[top.next++];
        auto it = nodes_.find(used);
        if (it == nodes_.end()) {
          if (from_file(used))
            enter(used);
        } else if (it->second.on_stack) {
          Node &node = nodes_[top.info];
          node.low = std::min(node.low, it->second.index);
        }
        continue;
      }
      leave();
    }
  }

  /// The units `info`'s implementation uses, for the caller to walk after `info`.
  std::vector<db::UnitInfoId> implementation_uses(db::UnitInfoId info) {
    return resolve(info, scan(info).implementation_uses, false);
  }

  /// Whether `info` is a unit read from a file: only those are parsed, and scanned.
  bool from_file(db::UnitInfoId info) {
    if (!info)
      return false;
    const db::UnitInfo &unit = db_.unit_info_data(info);
    return unit.source.tag == db::UnitSource::Tag::File &&
           unit.source.kind == db::MainSourceKind::Unit;
  }

private:
  ScannedUses scan(db::UnitInfoId info) {
    db::SourceFileId file = db_.unit_info_data(info).source.file;
    return scan_unit_uses(db_.source_file_text(file));
  }

  /// The units `names` resolve to from `info`'s package, as its parse resolves them:
  /// System and SysInit first (for a unit's interface), its own name left out.
  std::vector<db::UnitInfoId> resolve(db::UnitInfoId info, const std::vector<std::string> &names,
                                      bool implicit) {
    db::UnitInfo unit = db_.unit_info_data(info);
    std::vector<std::string_view> all;
    if (implicit && !db::is_system_unit_name(unit.name.view())) {
      all.push_back("System");
      if (!db::is_sysinit_unit_name(unit.name.view()))
        all.push_back("SysInit");
    }
    for (const std::string &name : names)
      all.push_back(name);
    std::vector<db::UnitInfoId> out;
    out.reserve(all.size());
    for (std::string_view name : all) {
      if (types::ascii_iequals(name, unit.name.view()))
        continue;
      out.push_back(db_.package_resolve_unit(
          db_.intern_unit_ref(db::UnitRef{db::CompactText(name), unit.package})));
    }
    return out;
  }

  void enter(db::UnitInfoId info) {
    Node &node = nodes_[info];
    node.index = node.low = next_index_++;
    node.on_stack = true;
    stack_.push_back(info);
    frames_.push_back(Frame{info, resolve(info, scan(info).interface_uses, true)});
  }

  void leave() {
    db::UnitInfoId info = frames_.back().info;
    nodes_[info].uses = std::move(frames_.back().uses);
    frames_.pop_back();
    const Node &node = nodes_[info];
    if (!frames_.empty()) {
      Node &parent = nodes_[frames_.back().info];
      parent.low = std::min(parent.low, node.low);
    }
    if (node.low != node.index)
      return; // inside a cycle: its first unit reaches it
    // The first unit of a cycle (or a unit in none): everything it reaches outside the
    // cycle is parsed already. Its step comes after the steps of the units that the
    // cycle's members use.
    const uint32_t step = static_cast<uint32_t>(order_.size());
    size_t first_member = stack_.size();
    do
      --first_member;
    while (stack_[first_member] != info);
    for (size_t i = first_member; i < stack_.size(); ++i) {
      Node &member = nodes_[stack_[i]];
      member.on_stack = false;
      member.step = step;
    }
    InterfaceStep out{info, {}};
    for (size_t i = first_member; i < stack_.size(); ++i) {
      Node &member = nodes_[stack_[i]];
      for (db::UnitInfoId used : member.uses) {
        auto it = nodes_.find(used);
        if (it == nodes_.end() || it->second.step == kNoStep || it->second.step == step)
          continue;
        if (std::find(out.after.begin(), out.after.end(), it->second.step) == out.after.end())
          out.after.push_back(it->second.step);
      }
      member.uses = {};
    }
    stack_.resize(first_member);
    order_.push_back(std::move(out));
  }

  db::Database &db_;
  std::vector<InterfaceStep> &order_;
  absl::flat_hash_map<db::UnitInfoId, Node> nodes_;
  std::vector<db::UnitInfoId> stack_; ///< units of cycles not yet closed
  std::vector<Frame> frames_;         ///< the walk's path from its root
  uint32_t next_index_ = 0;
};

} // namespace

ScannedUses scan_unit_uses(std::string_view text) {
  ScannedUses out;
  TokenScan scan(text);
  if (scan.kind() != TokenKind::Unit)
    return out;
  if (!find_keyword(scan, TokenKind::Interface))
    return out;
  scan.advance();
  if (scan.kind() == TokenKind::Uses)
    read_uses_clause(scan, out.interface_uses);
  if (!find_keyword(scan, TokenKind::Implementation))
    return out;
  scan.advance();
  if (scan.kind() == TokenKind::Uses)
    read_uses_clause(scan, out.implementation_uses);
  return out;
}

std::vector<InterfaceStep> interfaces_first_order(db::Database &db,
                                                  std::span<const db::UnitInfoId> roots,
                                                  bool implementations) {
  std::vector<InterfaceStep> order;
  InterfacesFirst walk(db, order);
  for (db::UnitInfoId root : roots) {
    walk.walk_from(root);
    if (!implementations || !walk.from_file(root))
      continue;
    for (db::UnitInfoId used : walk.implementation_uses(root))
      walk.walk_from(used);
  }
  return order;
}

void parse_interfaces_first(db::Database &db, std::span<const db::UnitInfoId> roots,
                            bool implementations) {
  for (const InterfaceStep &step : interfaces_first_order(db, roots, implementations))
    (void)db.unit(step.info);
}

} // namespace kestrine
