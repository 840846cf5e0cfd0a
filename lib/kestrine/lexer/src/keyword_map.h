// The keyword table as the lexer reads it: the map itself, so that the lexer's lookup
// is inlined. Built (and checked) once, in keywords.cpp.
#pragma once

#include "kestrine/lexer/keywords.h"
#include "kestrine/lexer/perfect_hash.h"

namespace kestrine::lexer_detail {

inline constexpr size_t kKeywordSlots = 4096;
using KeywordMap = PerfectHashMap<Keyword, kKeywordTableSize, kKeywordSlots>;
extern const KeywordMap kKeywordMap;

} // namespace kestrine::lexer_detail
