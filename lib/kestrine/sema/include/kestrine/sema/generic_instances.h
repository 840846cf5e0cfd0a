// Generic instances for semantic analysis: substituting type arguments into a type
// through the memoized query `GenericInstance_resolve`, and comparing signatures.
//
//   db::ty_substitute(db, tlist_of_t, args_integer)   // TList<Integer>, made once
//   db::ty_same_type(db, a, b)                        // same id, same array, same instance
//
// The substitution lives in the database layer, which holds the query's body; this
// header is where analysis code takes it from.
#pragma once

#include "kestrine/db/inheritance.h"
