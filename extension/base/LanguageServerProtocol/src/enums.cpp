/*
 * Lists the names of the enumerations for the JSON layer, one array for each type, in the order of
 * their values. A std::array with too few initialisers still compiles and leaves empty names at
 * its end, so the size and the list must be changed together.
 */
#include "language_server_protocol/enums.h"

namespace language_server_protocol {

std::array<std::string_view, 5> DescribeJsonEnum(TDiagnosticSeverity *) {
  return {"None", "Error", "Warning", "Information", "Hint"};
}

std::array<std::string_view, 3> DescribeJsonEnum(TTextDocumentSyncKind *) {
  return {"None", "Full", "Incremental"};
}

std::array<std::string_view, 7> DescribeJsonEnum(TSymbolVisibility *) {
  return {"svStrictPrivate", "svPrivate",   "svStrictProtected", "svProtected",
          "svPublic",        "svPublished", "svAutomated"};
}

std::array<std::string_view, 2> DescribeJsonEnum(TUpdateCheckMode *) { return {"Auto", "Manual"}; }

std::array<std::string_view, 27> DescribeJsonEnum(TSymbolKind *) {
  // The position is the number: skClass stands at index 5, the kind 5 of a class, and
  // skTypeParameter at 26.
  return {"skUnknown",  "skFile",         "skModule",     "skNamespace", "skPackage",
          "skClass",    "skMethod",       "skProperty",   "skField",     "skConstructor",
          "skEnum",     "skInterface",    "skFunction",   "skVariable",  "skConstant",
          "skString",   "skNumber",       "skBoolean",    "skArray",     "skObject",
          "skKey",      "skNull",         "skEnumMember", "skStruct",    "skEvent",
          "skOperator", "skTypeParameter"};
}

} // namespace language_server_protocol
