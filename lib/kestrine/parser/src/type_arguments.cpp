// Type-argument lists after a name in an expression: `TList<Integer>.Create`, parsed by
// the type grammar.
#include "kestrine/parser/parser.h"

namespace kestrine {

void Parser::type_argument_list(std::vector<Ty> &args) { args.push_back(type_arguments()); }

} // namespace kestrine
