/*
 * Turns a symbol's documentation comment into XML for the pages and gathers what turns up on the
 * way: resolved crefs, image references, diagnostics and the range of the summary.
 * render_symbol_doc reads the comment through the unit's source map and passes it to
 * render_sym_comment, which stores the outcome in the shared DocRenderOptions. The rendering is
 * one pass of RenderPass::run, which copies reader events to the output and puts rewritten cref
 * and img tags in their place through a scratch buffer. Problems become diagnostics and do not
 * stop the pass, so a malformed comment still yields its plain text.
 */
#include "kestrine/analysis/doc_render.h"

#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "image_file.h"
#include "locations.h"
#include "kestrine/db/doc_id.h"
#include "kestrine/db/loc_table.h"
#include "kestrine/db/model.h"
#include "kestrine/db/sym_display.h"
#include "support/unicode.h"
#include "kestrine/sema/cref_resolve.h"
#include "kestrine/sema/doc_comment_text.h"
#include "support/log.h"
#include "support/xml_escape.h"
#include "kestrine/xmldoc/cref.h"
#include "xml_tree/attribute_reader.h"
#include "xml_tree/unescape.h"
#include "xml_tree/xml_reader.h"
#include "xml_tree/xml_writer.h"

namespace kestrine::analysis {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLogTarget = "kestrine_analysis::doc";

// Elements nested deeper than this make a comment unusable: the pages' XML engine refuses
// documents about this deep once a comment sits inside a topic.
constexpr size_t kMaxCommentDepth = 200;

// ---- Errors ----

DocCommentError syntax_error(std::string message) {
  return DocCommentError{DocCommentError::SyntaxError{std::move(message)}};
}

// ---- Paths ----

// `path` made absolute against the current directory, "." and ".." resolved.
std::optional<fs::path> absolute_normal(const fs::path &path) {
  // The error_code overload turns a failure into nullopt instead of an exception. The normalizing
  // below is purely textual and leaves symbolic links alone; real_path deals with those.
  std::error_code ec;
  fs::path abs = fs::absolute(path, ec);
  if (ec)
    return std::nullopt;
  return abs.lexically_normal();
}

// The path with symbolic links of its existing part resolved, for containment checks.
fs::path real_path(const fs::path &path) {
  // weakly_canonical accepts a path whose tail does not exist, so a missing image can still be
  // tested for containment. On an error the path comes back unresolved.
  std::error_code ec;
  fs::path real = fs::weakly_canonical(path, ec);
  return ec ? path : real;
}

// Compares component by component, not as text: /proj/images lies within /proj, while /project
// does not. Both paths have to be in the same form, which is why link_attribute sends them through
// real_path first.
bool path_within(const fs::path &path, const fs::path &root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (r->empty()) // a trailing separator of the root
      continue;
    if (p == path.end() || *p != *r)
      return false;
  }
  return true;
}

// A scheme (a letter, then letters, digits, '+', '-' or '.') followed by ':'.
bool is_absolute_url(std::string_view value) {
  if (value.empty() || !std::isalpha(static_cast<unsigned char>(value[0])))
    return false;
  for (size_t i = 1; i < value.size(); ++i) {
    char c = value[i];
    if (c == ':')
      return true;
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
      return false;
  }
  return false;
}

// The file name with '_' for each character Windows refuses in names, so that the site
// can be copied to, and compiled on, Windows.
fs::path portable_file_name(const fs::path &file_name) {
  std::string name = file_name.string();
  // The cast to unsigned matters for UTF-8 names: where char is signed, their non-ASCII bytes
  // would count as below 0x20 and turn into '_'. A name such as a:b.png becomes a_b.png.
  for (char &c : name)
    if (static_cast<unsigned char>(c) < 0x20 ||
        std::string_view("<>:\"|?*\\").find(c) != std::string_view::npos)
      c = '_';
  return name;
}

// "name.png", then "name-2.png", "name-3.png", ... until a target that is free or already
// names the same source.
std::string unique_target(const fs::path &folder, const fs::path &original_name,
                          const std::string &source,
                          absl::flat_hash_map<std::string, std::string> &targets) {
  // Different originals can end up with the same portable name, so clashes are looked for after
  // the conversion.
  fs::path file_name = portable_file_name(original_name);
  std::string stem = file_name.stem().string(), ext = file_name.extension().string();
  for (size_t n = 1;; ++n) {
    std::string name = n == 1 ? file_name.string() : fmt::format("{}-{}{}", stem, n, ext);
    std::string target = (folder / name).string();
    // try_emplace leaves an existing entry untouched and returns it, so one lookup both claims a
    // free target and recognises a repeated source. With a/logo.png already at out/logo.png,
    // b/logo.png gets out/logo-2.png, and gets the same target again on its next use.
    auto [it, inserted] = targets.try_emplace(target, source);
    if (inserted || it->second == source)
      return target;
  }
}

// Copies line and column without shifting them, so both types have to count from the same base.
LspRange lsp_range(const LineColRange &r) {
  return LspRange{LspPosition{r.start.line, r.start.column}, LspPosition{r.end.line, r.end.column}};
}

// Where the declaration of `target` is, as an LSP location link; none when its unit has
// no source map or no entry for it, or its file has no URL.
std::optional<LocationLink> cref_location(db::Database &db, types::SymId target) {
  types::UnitId unit = db::sym_unit(db, target);
  if (!unit)
    return std::nullopt;
  const db::SourceMapValue &map = db.unit_source_map(unit);
  if (!map)
    return std::nullopt;
  // An entry of 0 counts as no location, and this is tested before the entry is used for the
  // lookup below.
  std::optional<db::LocRef> ref = db.unit_data(unit).decl_locations.find(target);
  if (!ref || declaration_entry(db, target, *ref) == 0)
    return std::nullopt;
  DbLineMaps lines(db);
  db::ResolvedLoc loc = db::resolve_loc(
      db.unit_data(unit).decl_locations.get(declaration_entry(db, target, *ref)), *map, lines);
  if (!loc.file)
    return std::nullopt;
  // A path that is neither rooted nor on a drive has no file URL, so there is no link even though
  // the position is known.
  std::optional<std::string> url = doc::path_to_file_url(db.source_file_path(loc.file));
  if (!url)
    return std::nullopt;
  LocationLink link;
  link.target_uri = std::move(*url);
  link.target_range = lsp_range(loc.range);
  link.target_selection_range = lsp_range(loc.selection_range);
  return link;
}

// The tag of a start or empty element, as the reader gave it.
struct Tag {
  // These are views, so a Tag must not outlive the text behind the event it was made from.
  std::string_view name;
  std::string_view attributes; // raw text after the name
  size_t attributes_offset = 0;
  bool empty = false;
  size_t offset = 0; // of '<'
};

Tag tag_of(const xml_tree::Event &ev) {
  return Tag{ev.name(), ev.attributes_text(), ev.attributes_offset(),
             ev.kind == xml_tree::EventKind::Empty, ev.start};
}

bool has_attribute(const Tag &tag, std::string_view key) {
  xml_tree::AttributeReader attrs(tag.attributes, tag.attributes_offset);
  for (;;) {
    auto a = attrs.next();
    // The end of the list and a malformed attribute both end the search, so a key behind a
    // malformed attribute is not found.
    if (!a || !*a)
      return false;
    if ((*a)->key == key)
      return true;
  }
}

// Writes the tag with the given attributes alone; those of the source tag are dropped. The empty
// form has to be preserved because run copies end tags separately, and an empty element has none
// to match a start tag.
void write_rebuilt_tag(std::string &out, const Tag &tag,
                       std::initializer_list<std::pair<std::string_view, std::string_view>> attrs) {
  xml_tree::XmlWriter w(out);
  w.start_tag(tag.name);
  for (const auto &[k, v] : attrs)
    w.attribute(k, v);
  if (tag.empty)
    w.close_empty();
  else
    w.close_start();
}

std::string trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(" \t\r\n");
  // Text of whitespace alone gives an empty string, which render_sym_comment takes as nothing to
  // store.
  if (first == std::string_view::npos)
    return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

// The five names XML defines without a declaration; run reports other named entities as
// unresolved.
bool is_predefined_entity(std::string_view name) {
  return name == "gt" || name == "lt" || name == "amp" || name == "quot" || name == "apos";
}

// One rendering of one comment. run moves result_ and out_ away at the end, so an object serves a
// single run. The text, the folders, the resolver and the scratch buffer are borrowed and must
// stay alive until run returns.
class RenderPass {
public:
  RenderPass(db::Database &db, types::SymId sym, std::string_view text,
             std::string_view base_folder, std::optional<std::string_view> resources_folder,
             const CrefPolicy &crefs, std::string &scratch, ImagePolicy images)
      : db_(db), sym_(sym), text_(text), base_folder_(base_folder),
        resources_folder_(resources_folder), resolve_crefs_(crefs.resolve),
        allow_unresolved_(crefs.allow_unresolved), resolver_(crefs.resolver), scratch_(scratch),
        policy_(images) {
    // Without a shared map, target names are kept apart within this comment only. The pointer then
    // refers to a member of this very object, so a copy of the RenderPass would still point into
    // the old one.
    if (!policy_.targets)
      policy_.targets = &own_targets_;
  }

  RenderedDoc run();

private:
  void diagnose(std::string message, DocCommentError error, size_t offset) {
    if (quiet_)
      return;
    result_.diagnostics.push_back(
        RenderDiagnostic{std::move(message), std::move(error), static_cast<uint32_t>(offset)});
  }
  // A syntax problem: the diagnostic carries the bare message.
  void syntax(std::string message, size_t offset) {
    std::string shown = message;
    diagnose(std::move(shown), syntax_error(std::move(message)), offset);
  }
  void on_element(const xml_tree::Event &ev, xml_tree::XmlWriter &w);
  // Rewrites a see, seealso or exception tag into `scratch_` (left empty when the tag
  // stays as written) and records the outcome.
  void cref_element(const Tag &tag);
  void img_element(const Tag &tag);
  void link_attribute(const xml_tree::RawAttribute &attr, const Tag &tag);
  types::SymId resolve(const xmldoc::Cref &cref);

  db::Database &db_;
  types::SymId sym_;
  std::string_view text_;
  std::string_view base_folder_;
  std::optional<std::string_view> resources_folder_;
  bool resolve_crefs_;
  bool allow_unresolved_;
  const CrefResolver &resolver_;
  std::string &scratch_;
  ImagePolicy policy_;
  absl::flat_hash_map<std::string, std::string> own_targets_;
  RenderedDoc result_;
  std::string out_;
  // Byte offsets in out_, taken before the summary's start tag and behind its end tag, so the
  // range includes both tags.
  std::optional<size_t> summary_start_, summary_end_;
  std::vector<std::pair<std::string_view, size_t>> open_; // open elements and their offsets
  bool reader_failed_ = false;
  bool too_deep_ = false; // reported once
  bool quiet_ = false;    // the comment is a whole document: its first problem is enough
  std::string flat_;      // the text without markup, escaped
};

types::SymId RenderPass::resolve(const xmldoc::Cref &cref) {
  // A custom resolver replaces the built-in lookup altogether: when it finds nothing,
  // resolve_cref_for_sym is not tried.
  return resolver_ ? resolver_(db_, sym_, cref) : resolve_cref_for_sym(db_, sym_, cref);
}

void RenderPass::cref_element(const Tag &tag) {
  std::optional<DocCommentError> error;
  std::optional<xml_tree::RawAttribute> cref_attr;
  xml_tree::AttributeReader attrs(tag.attributes, tag.attributes_offset);
  for (;;) {
    auto a = attrs.next();
    if (!a) { // a malformed attribute list has no usable cref
      // This discards a cref found before the malformed part too, so the tag gets the "required"
      // diagnostic and stays as written.
      cref_attr.reset();
      break;
    }
    if (!*a)
      break;
    // The first cref counts; a repeated one is ignored.
    if ((*a)->key == "cref" && !cref_attr)
      cref_attr = **a;
  }
  // Variables declared in these conditions stay in scope for the rest of the chain, so the last
  // branch can use both value and cref. The three failures before it leave scratch_ empty, and the
  // tag is then written as it was read.
  if (!cref_attr) {
    error = syntax_error("cref attribute is required");
  } else if (auto value = xml_tree::unescape(cref_attr->raw_value, 0); !value) {
    error = syntax_error(value.error().message);
  } else if (auto cref = xmldoc::Cref::parse(*value); !cref) {
    error = DocCommentError{DocCommentError::CrefSyntaxError{*value, cref.error().display()}};
  } else {
    std::string display = doc::cref_display_text(*value);
    if (types::SymId target = resolve(*cref)) {
      ResolvedCref r;
      r.cref = std::move(display);
      r.documentation_id = db::documentation_id(db_, target);
      r.full_name = db::SymDisplay::fully_qualified(db_, target).text();
      r.location = cref_location(db_, target);
      // The documentation id goes into cref, and the reference as the comment spelled it is kept
      // in data-cref.
      write_rebuilt_tag(scratch_, tag, {{"cref", r.documentation_id}, {"data-cref", *value}});
      log::debug(kLogTarget, "Resolved cref `{}` to `Ok({})`", *value, r.documentation_id);
      // The id is copied because r, which holds it, is moved into the map as well. Repeated
      // references to one symbol share a single entry.
      std::string id = r.documentation_id;
      result_.crefs.insert_or_assign(std::move(id), std::move(r));
    } else {
      // An unresolved reference is rewritten too: List{T} gives "!:List<T>" as the cref value,
      // before any escaping by the writer, and List{T} as data-cref. allow_unresolved_ decides
      // only whether a diagnostic is added.
      write_rebuilt_tag(scratch_, tag, {{"cref", "!:" + display}, {"data-cref", *value}});
      log::debug(kLogTarget, "Resolved cref `{}` to `Err(CrefUnresolved)`", *value);
      if (!allow_unresolved_)
        error = DocCommentError{DocCommentError::CrefUnresolved{*value}};
    }
  }
  if (error) {
    // The text has to be taken before the error is moved into the diagnostic.
    std::string shown = error->display();
    diagnose(std::move(shown), std::move(*error), tag.offset);
  }
}

// Appends one attribute of an img tag to scratch_. A src that cannot be decoded or is not accepted
// is left out, while the other attributes of the tag are kept.
void RenderPass::link_attribute(const xml_tree::RawAttribute &attr, const Tag &tag) {
  if (attr.key != "src") { // as written, in its own quotes
    // The raw value is expected to be a view into text_, so the byte before it is its opening
    // quote. Reusing that quote keeps a single-quoted value with double quotes inside it valid
    // without escaping. The pointer test prevents a read before the start of the text.
    char quote = attr.raw_value.data() > text_.data() ? attr.raw_value.data()[-1] : '"';
    fmt::format_to(std::back_inserter(scratch_), " {}={}{}{}", attr.key, quote, attr.raw_value,
                   quote);
    return;
  }
  auto value = xml_tree::unescape(attr.raw_value, 0);
  if (!value)
    return;
  std::string src = *value;
  // The slashes are changed for the path lookup; a URL is written below from the unchanged value.
  for (char &c : src)
    if (c == '\\')
      c = '/';
  if (is_absolute_url(src)) {
    fmt::format_to(std::back_inserter(scratch_), " src=\"{}\"",
                   xml_writer::escape_attr_value(*value).view());
    return;
  }
  // operator/ drops the base folder when src is itself rooted, so on POSIX systems /img/a.png is
  // looked up exactly there.
  std::optional<fs::path> source = absolute_normal(fs::path(std::string(base_folder_)) / src);
  if (!source)
    return;
  // Without roots there is no containment test. Links are resolved on both sides, so a root
  // reached through a link still matches its images, and a link inside a root counts by where it
  // leads.
  if (policy_.roots && !policy_.roots->empty()) {
    fs::path real = real_path(*source);
    bool inside = false;
    for (const std::string &root : *policy_.roots)
      inside = inside || path_within(real, real_path(fs::path(root).lexically_normal()));
    if (!inside) {
      syntax(fmt::format("Image source '{}' lies outside the project's folders", *value),
             tag.offset);
      return;
    }
  }
  std::string source_text = source->string();
  if (policy_.check_files) {
    ImageFileStatus file = image_file_status(source_text);
    // A missing file is reported, but its src and its image entry are still produced below. For
    // the other two kinds the src is dropped.
    if (file.kind == ImageFileStatus::Missing) {
      syntax(fmt::format("Image source '{}' cannot be read: {}", *value, file.reason), tag.offset);
    } else if (file.kind != ImageFileStatus::Image) {
      std::string_view what =
          file.kind == ImageFileStatus::NotRegular ? "a regular file" : "an image";
      syntax(fmt::format("Image source '{}' is not {}", *value, what), tag.offset);
      return;
    }
  }
  std::string target;
  // With a resources folder the page refers to a name inside that folder; without one it refers to
  // the absolute source path.
  if (resources_folder_) {
    fs::path file_name = source->filename();
    // A path ending in a separator names no file, and a name that is not valid UTF-8 cannot be put
    // into the page's text.
    if (file_name.empty() || !platform::is_valid_utf8(file_name.string()))
      return;
    target = unique_target(fs::path(std::string(*resources_folder_)), file_name, source_text,
                           *policy_.targets);
  } else {
    target = source_text;
  }
  fmt::format_to(std::back_inserter(scratch_), " src=\"{}\"",
                 xml_writer::escape_attr_value(target).view());
  // This comes last because it moves both strings, and target is still needed for the attribute
  // above.
  result_.images.push_back(ImageRef{std::move(source_text), std::move(target)});
}

// Builds the tag by hand so that untouched attributes keep their spelling and quotes. scratch_ is
// not empty afterwards, so an img tag goes out in this form even when nothing in it changed.
void RenderPass::img_element(const Tag &tag) {
  scratch_ += '<';
  scratch_ += tag.name;
  xml_tree::AttributeReader attrs(tag.attributes, tag.attributes_offset);
  for (;;) {
    auto a = attrs.next();
    if (!a || !*a)
      break; // a malformed attribute is dropped, and the reader stays at the end
    link_attribute(**a, tag);
  }
  scratch_ += tag.empty ? "/>" : ">";
}

void RenderPass::on_element(const xml_tree::Event &ev, xml_tree::XmlWriter &w) {
  Tag tag = tag_of(ev);
  std::string_view name = tag.name;
  if (name == "see" || name == "seealso") {
    // With an href the tag is an ordinary link and needs no cref. One with neither attribute gets
    // the diagnostic for a missing cref.
    if (resolve_crefs_ && !has_attribute(tag, "href"))
      cref_element(tag);
  } else if (name == "exception") {
    if (resolve_crefs_)
      cref_element(tag);
  } else if (name == "img") {
    img_element(tag);
  } else if (tag.empty) {
    // The flag is set by the empty form alone: <exclude/> sets it, <exclude></exclude> does not.
    if (name == "exclude")
      result_.exclude = true;
  } else {
    // Taken before the tag is written at the end of this method, so the range begins at the '<' of
    // the summary tag.
    if (name == "summary")
      summary_start_ = out_.size();
    // XML allows no '<' inside a start tag, not even in an attribute value, so something like "<b
    // <i>" makes the comment malformed.
    if (ev.content.find('<') != std::string_view::npos) {
      syntax("Invalid start tag.", ev.start);
      result_.well_formed = false;
    }
  }
  if (scratch_.empty())
    w.write_event(ev);
  else
    w.raw(scratch_);
}

RenderedDoc RenderPass::run() {
  xml_tree::XmlReader reader(text_);
  xml_tree::XmlWriter w(out_);
  for (;;) {
    // scratch_ holds the replacement for one tag. Without the clear, the next ordinary tag would
    // be replaced by the one rewritten last.
    scratch_.clear();
    auto ev = reader.next();
    // Elements closed since the previous event leave the stack here, which is why the End case
    // does not touch open_.
    if (open_.size() > reader.depth())
      open_.resize(reader.depth());
    if (!ev) {
      // The faulty markup is copied as it stands; the reader goes on behind it.
      size_t at = ev.error().offset;
      if (at < reader.position()) {
        std::string_view faulty = text_.substr(at, reader.position() - at);
        w.raw(faulty);
        // Broken markup stays out of the plain text; a faulty piece of any other kind is escaped
        // and kept as part of the wording.
        if (!faulty.starts_with('<'))
          flat_ += xml_writer::escape_text(faulty).view();
      }
      syntax(ev.error().message, at);
      result_.well_formed = false;
      reader_failed_ = true;
      continue;
    }
    using xml_tree::EventKind;
    switch (ev->kind) {
    case EventKind::Start:
      // With the limit of 200, the first start tag at depth 201 is reported. The pass goes on, but
      // the comment no longer counts as well-formed.
      if (reader.depth() > kMaxCommentDepth && !too_deep_) {
        syntax(fmt::format("Elements nested deeper than {} levels", kMaxCommentDepth), ev->start);
        result_.well_formed = false;
        too_deep_ = true;
      }
      on_element(*ev, w);
      open_.emplace_back(ev->name(), ev->start);
      break;
    case EventKind::Empty: on_element(*ev, w); break;
    case EventKind::End:
      w.write_event(*ev);
      // Taken after the end tag is written: "<summary>Hi</summary>" at the start of the output
      // gives the range 0 to 21.
      if (ev->name() == "summary")
        summary_end_ = out_.size();
      break;
    case EventKind::Text:
      if (!platform::is_valid_utf8(ev->content)) {
        syntax("invalid utf-8 sequence in text", ev->start);
        result_.well_formed = false;
      } else {
        // Text is still in its escaped source form and can be appended directly. CData is not, so
        // the case below escapes it first, and a<b becomes a&lt;b.
        flat_ += ev->content;
      }
      w.write_event(*ev);
      break;
    case EventKind::CData:
      if (platform::is_valid_utf8(ev->content))
        flat_ += xml_writer::escape_text(ev->content).view();
      w.write_event(*ev);
      break;
    case EventKind::GeneralRef:
      // The content is the reference without '&' and ';'. A known one passes through, so lt gives
      // &lt; again. An unknown one such as nbsp becomes &amp;nbsp; in flat_, which reads as
      // literal text and needs no declaration.
      if (!is_predefined_entity(ev->content) &&
          !(ev->content.starts_with('#') && xml_tree::character_reference(ev->content))) {
        syntax(fmt::format("Unresolved entity reference '{}'", ev->content), ev->start);
        flat_ += "&amp;";
      } else {
        flat_ += '&';
      }
      flat_ += ev->content;
      flat_ += ';';
      w.write_event(*ev);
      break;
    case EventKind::DocType:
    case EventKind::Decl:
      // Both belong before a document's root element; inside a page they break it.
      syntax(ev->kind == EventKind::DocType
                 ? "A document type declaration is not allowed in a comment"
                 : "An XML declaration is not allowed in a comment",
             ev->start);
      result_.well_formed = false;
      // Set after the diagnostic above, so that one still gets out and later ones are suppressed.
      quiet_ = true;
      w.write_event(*ev);
      break;
    case EventKind::Eof:
      // Elements left open; after a reader error they are its consequence, not news.
      if (!reader_failed_)
        for (const auto &[name, offset] : open_) {
          syntax(fmt::format("Missing end tag for element '{}'", name), offset);
          result_.well_formed = false;
        }
      // A summary needs both ends in this order; a start tag that is never closed leaves
      // has_summary unset.
      if (summary_start_ && summary_end_ && *summary_start_ < *summary_end_) {
        result_.has_summary = true;
        result_.summary_start = static_cast<uint32_t>(*summary_start_);
        result_.summary_end = static_cast<uint32_t>(*summary_end_);
      }
      result_.text = std::move(out_);
      // Filled for a malformed comment alone, the case in which render_sym_comment may store it in
      // place of the rendered text.
      if (!result_.well_formed)
        result_.flat_text = trimmed(flat_);
      return std::move(result_);
    default: w.write_event(*ev); break;
    }
  }
}

// The folders images may come from when the run names none: those of the project that
// owns the unit (its project file's and main source's) and the unit's own.
std::vector<std::string> default_image_roots(db::Database &db, types::UnitId unit,
                                             std::string_view base_folder) {
  // The unit's own folder is always a root, and for a project package the folder of its main
  // source is added. Duplicates do no harm, since one matching root is enough.
  std::vector<std::string> roots{std::string(base_folder)};
  auto add_parent = [&](types::SourceFileId file) {
    if (!file)
      return;
    fs::path parent = fs::path(db.source_file_path(file)).parent_path();
    if (!parent.empty())
      roots.push_back(parent.string());
  };
  types::PackageId package = db.unit_info_data(db.unit_data(unit).info).package;
  const db::Package &p = db.package_data(package);
  if (p.source.tag == db::PackageSource::Tag::Project)
    add_parent(p.source.main_source);
  return roots;
}

} // namespace

std::string DocCommentError::display() const {
  // cref_element shows this prefixed form, while problems reported through syntax() show the bare
  // message.
  return std::visit(
      [](const auto &e) -> std::string {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, SyntaxError>)
          return fmt::format("Xml doc syntax error: {}", e.message);
        else if constexpr (std::is_same_v<E, CrefSyntaxError>)
          return fmt::format("Cref syntax error '{}': {}", e.cref, e.message);
        else
          return fmt::format("Cref unresolved '{}'", e.cref);
      },
      value);
}

types::SymId resolve_cref_for_sym(db::Database &db, types::SymId sym, const xmldoc::Cref &cref) {
  types::UnitId unit = db::sym_unit(db, sym);
  if (!unit) {
    log::error(kLogTarget, "Empty unit");
    return {};
  }
  // The lookup from sym within its unit goes first, and the package lookup serves only what it
  // misses. An empty result means the reference is unresolved.
  if (types::SymId found = sema::resolve_cref(db, unit, sym, cref))
    return found;
  return sema::resolve_cref_in_package(db, db.unit_info_data(db.unit_data(unit).info).package,
                                       cref);
}

namespace doc {

// The contents of scratch are overwritten; passing the same buffer for many comments saves
// allocations.
RenderedDoc render_doc_xml(db::Database &db, types::SymId sym, std::string_view text,
                           std::string_view base_folder,
                           std::optional<std::string_view> resources_folder,
                           const CrefPolicy &crefs, std::string &scratch, ImagePolicy images) {
  return RenderPass(db, sym, text, base_folder, resources_folder, crefs, scratch, images).run();
}

std::optional<SymComment> read_sym_comment(db::Database &db, types::UnitId unit, types::SymId sym) {
  const db::Unit &record = db.unit_data(unit);
  auto range = record.doc_comments.find(sym);
  if (range == record.doc_comments.end())
    return std::nullopt;
  const db::SourceMapValue &map = db.unit_source_map(unit);
  if (!map)
    return std::nullopt;
  TextSpan span = map->range_to_span(range->second);
  // A span that starts at 0 counts as having no location.
  if (span.start == 0)
    return std::nullopt;
  auto raw = sema::source_range_text(db, span, *map);
  if (!raw)
    return std::nullopt;
  std::optional<std::string> text = sema::doc_comment_text(*raw);
  if (!text)
    return std::nullopt;
  // The position belongs to the start of the raw comment, whereas diagnostic offsets from the
  // rendering count within the extracted text.
  return SymComment{*raw, std::move(*text), map->resolve_offset(span.start),
                    types::SourceFileId::from_u32(map->main_file().id)};
}

namespace {

// The stored rendering of a comment that is not well-formed: its text alone, as the
// summary.
RenderedDocEntry text_summary(std::string_view flat_text) {
  std::string text = fmt::format("<summary>{}</summary>", flat_text);
  // Braced initializers are evaluated left to right, so the size is read before text is moved. The
  // range covers the whole string, tags included, as it does for a regular summary.
  return RenderedDocEntry{true, 0, static_cast<uint32_t>(text.size()), std::move(text)};
}

} // namespace

std::vector<RenderDiagnostic> render_sym_comment(DocRenderOptions &options, db::Database &db,
                                                 types::UnitId unit,
                                                 std::optional<std::string_view> resources_folder,
                                                 types::SymId sym, const SymComment &comment,
                                                 std::string &scratch) {
  // Relative image paths count from the folder of the comment's main file.
  std::string base_folder = fs::path(db.source_file_path(comment.main_file)).parent_path().string();
  std::vector<std::string> roots = options.image_roots.empty()
                                       ? default_image_roots(db, unit, base_folder)
                                       : options.image_roots;
  CrefPolicy crefs{options.resolve_crefs, options.allow_cref_unresolved, options.cref_resolver};
  RenderedDoc rendered =
      render_doc_xml(db, sym, comment.text, base_folder, resources_folder, crefs, scratch,
                     ImagePolicy{&roots, &options.image_targets, options.check_image_files});
  // This has to precede the code below, which moves the rendered text away.
  log::debug(kLogTarget, "{}\n{}\n{}", db::sym_name(db, sym), comment.text, rendered.text);
  // A malformed comment is stored as plain text if malformed_as_text is set and there is any text;
  // otherwise docs stays as it was. Exclusion, images and diagnostics are passed on in either
  // case.
  if (rendered.well_formed)
    options.docs.insert_or_assign(sym,
                                  RenderedDocEntry{rendered.has_summary, rendered.summary_start,
                                                   rendered.summary_end, std::move(rendered.text)});
  else if (options.malformed_as_text && !rendered.flat_text.empty())
    options.docs.insert_or_assign(sym, text_summary(rendered.flat_text));
  if (rendered.exclude)
    options.excluded.insert(sym);
  for (ImageRef &image : rendered.images)
    options.images.push_back(std::move(image));
  return std::move(rendered.diagnostics);
}

// nullopt means that there was no comment to render, an empty vector that it was rendered without
// problems.
std::optional<std::vector<RenderDiagnostic>>
render_symbol_doc(DocRenderOptions &options, db::Database &db, types::UnitId unit,
                  std::optional<std::string_view> resources_folder, types::SymId sym,
                  std::string &scratch) {
  std::optional<SymComment> comment = read_sym_comment(db, unit, sym);
  if (!comment)
    return std::nullopt;
  return render_sym_comment(options, db, unit, resources_folder, sym, *comment, scratch);
}

// Crefs use braces for type arguments because a bare '<' is not allowed in an XML attribute.
// Map{K}|Item is shown as Map<K>.Item.
std::string cref_display_text(std::string_view cref) {
  std::string out(cref);
  for (char &c : out) {
    if (c == '|')
      c = '.';
    else if (c == '{')
      c = '<';
    else if (c == '}')
      c = '>';
  }
  return out;
}

std::optional<std::string> path_to_file_url(std::string_view path) {
  std::string p(path);
  for (char &c : p)
    if (c == '\\')
      c = '/';
  bool drive =
      p.size() >= 3 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':' && p[2] == '/';
  if (!drive && !p.starts_with('/'))
    return std::nullopt;
  std::string url = drive ? "file:///" : "file://";
  for (char c : p) {
    // Encoding works on bytes, so in the default C locale a non-ASCII UTF-8 letter becomes several
    // %XX groups.
    unsigned char u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~' || c == ':')
      url += c;
    else
      url += fmt::format("%{:02X}", u);
  }
  return url;
}

} // namespace doc
} // namespace kestrine::analysis
