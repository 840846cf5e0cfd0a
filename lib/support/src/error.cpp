/*
 * Links errors to their causes and prints the chain on several lines or on one.
 */
#include "support/error.h"

namespace kestrine {

Error Error::caused_by(Error cause) && {
  if (!cause_) {
    cause_ = std::make_shared<const Error>(std::move(cause));
  } else {
    // The held cause is const and may be shared with other errors, so a copy is extended and
    // replaces it.
    Error inner = *cause_;
    cause_ = std::make_shared<const Error>(std::move(inner).caused_by(std::move(cause)));
  }
  return std::move(*this);
}

std::string Error::display_chain() const {
  std::string out = message_;
  if (cause_) {
    out += "\n\nCaused by:";
    for (const Error *c = cause_.get(); c; c = c->cause())
      out += "\n    " + c->display();
  }
  return out;
}

std::string Error::display_line() const {
  std::string out = message_;
  for (const Error *c = cause_.get(); c; c = c->cause())
    out += ": " + c->display();
  return out;
}

} // namespace kestrine
