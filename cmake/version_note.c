/* The product version as an ELF note ("Quillstone", type 1), read back by the extension's
   file-version helper. Compiled into each target that carries the version. */
#include <stdint.h>

struct quillstone_version_note {
  uint32_t name_size, desc_size, type;
  char name[12];
  uint16_t version[4];
};

__attribute__((section(".note.quillstone.version"), aligned(4),
               used)) static const struct quillstone_version_note quillstone_version_note = {
    11,
    8,
    1,
    "Quillstone",
    {QS_VERSION_MAJOR, QS_VERSION_MINOR, QS_VERSION_RELEASE, QS_VERSION_BUILD}};
