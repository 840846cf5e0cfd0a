// The error of the XML reader and its helpers: a one-line message and the byte offset
// in the input where the fault lies.
//
//   XmlError{12, "Unexpected end tag </b>: no element is open"}
//
// `to_error()` turns it into the program's general error value (the message alone).
#pragma once

#include <cstddef>
#include <string>

#include "support/error.h"

namespace xml_tree {

struct XmlError {
  size_t offset = 0;
  std::string message;

  kestrine::Error to_error() const { return kestrine::Error(message); }
  friend bool operator==(const XmlError &, const XmlError &) = default;
};

} // namespace xml_tree
