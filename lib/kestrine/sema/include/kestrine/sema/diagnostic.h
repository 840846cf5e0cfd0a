// The diagnostics of one unit as analysis reports them: an entry of the types library's
// catalogue at a range of the unit's position space, and who found it.
//
//   ReportedDiagnostic{pos, 1, types::DiagnosticKind::UnterminatedString(),
//   DiagnosticOrigin::Syntax}
//       .diagnostic.message() == "E2052 Unterminated string"
#pragma once

#include <cstdint>

#include "kestrine/source/source_pos.h"
#include "kestrine/types/diagnostic.h"

namespace kestrine {

/// Who found the fault: the parser and directive processing, or semantic analysis.
enum class DiagnosticOrigin : uint8_t { Syntax, Semantic };

struct ReportedDiagnostic {
  SourcePos start = 0;
  uint32_t length = 0;
  types::DiagnosticKind diagnostic;
  DiagnosticOrigin origin = DiagnosticOrigin::Syntax;
};

} // namespace kestrine
