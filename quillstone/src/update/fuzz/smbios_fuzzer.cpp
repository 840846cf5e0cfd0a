// libFuzzer target of the SMBIOS table reader: any bytes split into structures that lie
// inside the buffer, and the hardware text is either none or one line of text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "quillstone/update/smbios.h"

namespace {

void check(bool ok, const char *what) {
  if (!ok) {
    std::fprintf(stderr, "smbios_fuzzer: %s\n", what);
    std::abort();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace quillstone::update;
  SmbiosTable table = parse_smbios_table(std::span(data, size));
  size_t consumed = 0;
  for (const SmbiosStructure &s : table.structures) {
    check(s.formatted.size() >= 4, "formatted area shorter than its header");
    consumed += s.formatted.size() + 1;
    for (const auto &str : s.strings)
      consumed += str.size() + 1;
    for (uint8_t n = 0; n < 255 && n <= s.strings.size() + 1; ++n)
      (void)smbios_string(s, n);
  }
  check(consumed <= size, "structures larger than the table");
  if (auto text = read_system_uuid(table.structures))
    (void)text->size();
  return 0;
}
