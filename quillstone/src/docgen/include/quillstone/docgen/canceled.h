// The error of a run stopped by the console interrupt.
//
//   if (interrupt.is_set()) return std::unexpected(docgen::canceled());
//   canceled().display()   -> "The operation was canceled"
#pragma once

#include <string_view>

#include "support/error.h"

namespace quillstone::docgen {

inline constexpr std::string_view kCanceledMessage = "The operation was canceled";

inline kestrine::Error canceled() { return kestrine::Error(std::string(kCanceledMessage)); }

} // namespace quillstone::docgen
