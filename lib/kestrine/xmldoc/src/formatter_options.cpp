/*
 * Holds the built-in layout for each known documentation tag and answers lookups by tag name. The
 * table is built once and shared through a pointer to const, so option objects can use it without
 * a copy of their own. The display functions turn formats and options into text, which the
 * formatter writes to its debug log.
 */
#include "kestrine/xmldoc/formatter_options.h"

#include <fmt/format.h>

namespace kestrine::xmldoc {

namespace {

struct KnownTag {
  std::string_view name;
  TagFormat format;
};

std::shared_ptr<const TagFormatTable> default_table() {
  // A local static is initialised on the first call, and the language makes that safe when threads
  // race. Since all default options point at this one table, changing a format for some of them
  // means giving those a new table.
  static const std::shared_ptr<const TagFormatTable> table = [] {
    const TagFormat compact = TagFormat::compact(), expanded = TagFormat::expanded(true),
                    pre = TagFormat::preformatted(), in = TagFormat::inline_format();
    const KnownTag tags[] = {
        {"author", compact},
        {"since", compact},
        {"version", compact},
        {"threadsafety", compact},
        {"event", compact},
        {"exclude", compact},
        {"term", compact},
        {"description", compact},
        {"summary", expanded},
        {"remarks", expanded},
        {"exception", expanded},
        {"permission", expanded},
        {"returns", expanded},
        {"value", expanded},
        {"param", expanded},
        {"typeparam", expanded},
        {"example", expanded},
        {"note", expanded},
        {"list", expanded},
        {"listheader", expanded},
        {"item", expanded},
        {"para", expanded},
        {"preliminary", expanded},
        {"seealso", expanded},
        {"p", expanded},
        {"code", pre},
        {"br", in},
        {"c", in},
        {"see", in},
        {"b", in},
        {"i", in},
        {"u", in},
        {"a", in},
        {"img", in},
        {"paramref", in},
        {"typeparamref", in},
    };
    auto t = std::make_shared<TagFormatTable>();
    // The tags array is gone after this lambda, but its names are string literals, so the views
    // stay valid.
    for (const KnownTag &k : tags)
      t->emplace(compact_text::CompactText::from_static(k.name), k.format);
    return t;
  }();
  return table;
}

} // namespace

FormatterOptions FormatterOptions::default_options() {
  FormatterOptions o;
  o.tag_formats = default_table();
  return o;
}

// A missing table acts like an empty one. The caller picks the fallback for an unknown name: the
// formatter lays out a start tag as expanded with indentation, but an empty tag as inline.
std::optional<TagFormat> FormatterOptions::tag_format(std::string_view name) const {
  if (!tag_formats)
    return std::nullopt;
  auto it = tag_formats->find(name);
  if (it == tag_formats->end())
    return std::nullopt;
  return it->second;
}

std::string display(const TagFormat &f) {
  // Inline is tested first because the style is only meaningful for blocks.
  if (f.is_inline())
    return "Inline";
  switch (f.style.kind) {
  case BlockStyle::Kind::Compact: return "Block { style: Compact }";
  case BlockStyle::Kind::Expanded:
    return fmt::format("Block {{ style: Expanded {{ indent: {} }} }}", f.style.indent);
  case BlockStyle::Kind::Preformatted: return "Block { style: Preformatted }";
  }
  return "Block";
}

std::string display(const FormatterOptions &o) {
  std::string tags;
  if (o.tag_formats) {
    for (const auto &[name, format] : *o.tag_formats) {
      if (!tags.empty())
        tags += ", ";
      tags += fmt::format("\"{}\": {}", name.view(), display(format));
    }
  }
  // In the triple braces the outer pairs print literally and the inner pair takes the tags, so no
  // table gives tag_formats: {}.
  return fmt::format("FormatterOptions {{ tag_formats: {{{}}}, indent: {}, line_ending: {}, "
                     "max_line_length: {}, insert_final_newline: {} }}",
                     tags, display(o.indent), display(o.line_ending),
                     o.max_line_length ? fmt::format("Some({})", *o.max_line_length) : "None",
                     o.insert_final_newline);
}

} // namespace kestrine::xmldoc
