/*
 * Reads a file in binary mode, chunk by chunk, into one string, so its bytes arrive unaltered.
 */
#include "read_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace kestrine::probe {

Result<std::string> read_file(const std::string& path) {
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
  if (!file) return fail("cannot read {}: {}", path, std::strerror(errno));
  std::string text;
  char buf[1 << 16];
  for (;;) {
    size_t n = std::fread(buf, 1, sizeof buf, file.get());
    text.append(buf, n);
    // A short read means end of file or an error; `ferror` below tells them apart.
    if (n < sizeof buf) break;
  }
  if (std::ferror(file.get())) return fail("cannot read {}: {}", path, std::strerror(errno));
  return text;
}

} // namespace kestrine::probe
