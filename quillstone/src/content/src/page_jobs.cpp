/*
 * Packs a project's visibility options into one 16-bit word, starting from kAll and clearing the
 * bits of what is not shown.
 */
#include "quillstone/content/page_jobs.h"

#include "kestrine/analysis/symbol_metadata.h"

namespace quillstone::render {

namespace analysis = kestrine::analysis;

uint16_t page_options_word(const manifest::DocProject &project) {
  uint16_t word = analysis::metadata_bits::kAll;
  if (!project.show_private_members)
    word &= ~analysis::metadata_bits::kPrivate;
  if (!project.show_protected_members)
    word &= ~analysis::metadata_bits::kProtected;
  if (!project.show_implementation_section)
    word &= ~analysis::metadata_bits::kImplementation;
  if (!project.show_inherited_members)
    word &= ~analysis::metadata_bits::kInherited;
  // Works the other way: the option adds its bits, and when off they stay as kAll has them.
  if (project.show_property_accessors)
    word |= analysis::metadata_bits::kPropertyAccessors;
  return word;
}

} // namespace quillstone::render
