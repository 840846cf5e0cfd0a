// Names as the parser hands them to semantic analysis.
//
//   `&begin`           -> ParsedIdent{name "begin", range of the token}
//   `System.SysUtils`  -> QualifiedIdent{"System.SysUtils", range S .. end of SysUtils}
#pragma once

#include "compact_text/compact_text.h"
#include "kestrine/source/source_pos.h"

namespace kestrine {

struct ParsedIdent {
  compact_text::CompactText name; ///< as written, without the `&` of an escaped name
  TextSpan range;                 ///< after an error: the current token's start, length 0
  bool at_cursor = false;         ///< the code-completion cursor is right after the name
};

struct QualifiedIdent {
  compact_text::CompactText value_text; ///< the parts joined with "."
  SourceRange range;                    ///< first part's start .. last part's end
  bool kibitz = false;                  ///< some part ends at the cursor
};

} // namespace kestrine
