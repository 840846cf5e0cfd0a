/*
 * Builds the keyword map at compile time from the reserved-word and directive-word lists, and
 * looks words up in it. The checks run on a constexpr copy local to this file; lookup_keyword and
 * the lexer share the one external map made from it.
 */
#include "kestrine/lexer/keywords.h"

#include "keyword_map.h"

namespace kestrine {
namespace {

constexpr std::array kKeywordEntries = {
#define TOKEN_KEYWORD(Name) PerfectHashEntry<Keyword>{#Name, {TokenKind::Name, 0}},
#include "kestrine/lexer/token_kinds.def"
#define DIRECTIVE_KEYWORD(Name)                                                                    \
  PerfectHashEntry<Keyword>{#Name,                                                                 \
                            {TokenKind::Directive, static_cast<uint8_t>(DirectiveKeyword::Name)}},
#include "kestrine/lexer/directive_keywords.def"
};
static_assert(kKeywordEntries.size() == kKeywordTableSize);

constexpr auto kBuiltKeywordMap =
    build_perfect_hash_map<lexer_detail::kKeywordSlots>(kKeywordEntries);
static_assert(kBuiltKeywordMap.valid(), "no perfect hash for the keyword table");
static_assert(finds_every_key(kBuiltKeywordMap));

} // namespace

// constinit makes the map constant-initialised, so it is filled before any dynamic initialiser
// runs.
constinit const lexer_detail::KeywordMap lexer_detail::kKeywordMap = kBuiltKeywordMap;

std::optional<Keyword> lookup_keyword(std::string_view text) {
  if (const auto *e = lexer_detail::kKeywordMap.find(text))
    return e->value;
  return std::nullopt;
}

} // namespace kestrine
