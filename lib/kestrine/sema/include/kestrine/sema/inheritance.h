// Inheritance walks for semantic analysis: ancestors, derivation, implemented
// interfaces, inherited and overridden members, default properties.
//
//   for (TyId t : db::ty_ancestors(db, tbutton)) ...   // TButtonControl, TWinControl, ...
//   db::sym_overridden_member(db, paint)               // the ancestor's Paint it overrides
//
// The walks live in the database layer, whose query `ObjectDef_inherited_members` needs
// them; this header is where analysis code takes them from.
#pragma once

#include "kestrine/db/inheritance.h"
