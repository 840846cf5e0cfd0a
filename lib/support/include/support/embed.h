// Carrying a file inside the program: the assembler includes its bytes into the
// read-only data at build time, followed by one zero byte, so nothing is read at run time
// and no build step turns the file into source text.
//
//   QS_EMBED(qs_page_xslt, "/work/quillstone/stylesheets/page.xslt")
//   std::string_view page() { return QS_EMBEDDED(qs_page_xslt); }  // the file's bytes
//
// The file is named by an absolute path; the source file that embeds it must name the
// file in its OBJECT_DEPENDS (and stay out of unity batches) so that an edit rebuilds it.
#pragma once

#include <cstddef>
#include <string_view>

/// Defines `sym` (the first byte) and `sym_end` (just past the last) over the bytes of
/// `file`, aligned to 16 bytes.
#define QS_EMBED(sym, file)                                                                        \
  __asm__(".section .rodata\n.balign 16\n.global " #sym "\n" #sym ":\n.incbin \"" file "\"\n"      \
          ".global " #sym "_end\n" #sym "_end:\n.byte 0\n.previous\n");                            \
  extern "C" const char sym[];                                                                     \
  extern "C" const char sym##_end[];

/// The bytes that `QS_EMBED(sym, ...)` embedded, without the zero byte after them.
#define QS_EMBEDDED(sym) std::string_view(sym, static_cast<size_t>(sym##_end - sym))
