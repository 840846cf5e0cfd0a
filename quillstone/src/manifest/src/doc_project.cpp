/*
 * Gives the project's enums their names, fills the placeholders of the owner's HTML and writes a
 * project as one line of diagnostic text. Placeholders are handled one after another, and the
 * escaping of a value spares the known ones, so that an inserted value can itself hold a
 * placeholder for a later step. The diagnostic form is built from the same enum names, with free
 * text quoted.
 */
#include "quillstone/manifest/doc_project.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "support/debug_quoted.h"
#include "support/xml_escape.h"
#include "xml_tree/element.h"

namespace quillstone::manifest {
namespace {

// Indexed by the enumerator's value, so the order must be that of `ProjectCompilerVersion`:
// Delphi2009 has the value 11 and is the twelfth name. A missing name would still compile and
// leave an empty one at the end.
constexpr std::array<std::string_view, kProjectCompilerVersionCount> kCompilerVersionNames = {
    "Delphi1",    "Delphi2",   "Delphi3",    "Delphi4",    "Delphi5",    "Delphi6",
    "Delphi7",    "Delphi8",   "Delphi2005", "Delphi2006", "Delphi2007", "Delphi2009",
    "Delphi2010", "DelphiXE",  "DelphiXE2",  "DelphiXE3",  "DelphiXE4",  "DelphiXE5",
    "DelphiXE6",  "DelphiXE7", "DelphiXE8",  "Delphi10",   "Delphi101",  "Delphi102",
    "Delphi103",  "Delphi104", "Delphi11",   "Delphi12",   "Delphi13",
};

// Follows the order of `TargetPlatform` in the same way; a new platform needs its name at the same
// position and a higher count.
constexpr std::array<std::string_view, kTargetPlatformCount> kTargetPlatformNames = {
    "Win32",       "Win64",          "OSX32",     "OSX64",     "OSXArm64", "iOSDevice32",
    "iOSDevice64", "iOSSimulator32", "Android32", "Android64", "Linux64",  "iOSSimulatorArm64",
    "Win64x",
};

std::string_view flag(bool b) { return b ? "true" : "false"; }

// Searching goes on in the old text behind each hit, so `to` is not searched in this pass and a
// value that holds its own placeholder cannot loop. `from` must not be empty, or `pos` would never
// advance.
void replace_all(std::string &text, std::string_view from, std::string_view to) {
  std::string out;
  size_t pos = 0;
  for (;;) {
    size_t hit = text.find(from, pos);
    if (hit == std::string::npos)
      break;
    out.append(text, pos, hit - pos);
    out += to;
    pos = hit + from.size();
  }
  // A hit always moves `pos` past zero, so zero means there was none and `text` stays as it is.
  if (pos == 0)
    return;
  out.append(text, pos);
  text = std::move(out);
}

// The placeholders in their order of replacement.
constexpr std::array<std::string_view, 5> kPlaceholders = {"<%Author%>", "<%Email%>", "<%Summary%>",
                                                           "<%Copyright%>", "<%Comment%>"};

// `value` as HTML text that is safe in element content and in either kind of quoted
// attribute ("'" becomes "&#39;", which every HTML reader knows). The placeholders of
// `kPlaceholders` stay as they are, so that a later step still replaces them.
std::string html_text(std::string_view value) {
  // `escaped` is a named object so that it outlives the loop over its view.
  auto escape = [](std::string &out, std::string_view part) {
    const kestrine::xml_writer::EscapedText escaped = kestrine::xml_writer::escape_markup(part);
    for (char c : escaped.view()) {
      if (c == '\'')
        out += "&#39;";
      else
        out += c;
    }
  };
  std::string out;
  size_t from = 0, at = 0;
  // `from` marks the start of the text not yet written, `at` the place to search from. "A <b>
  // <%Email%>" comes out as "A &lt;b&gt; <%Email%>".
  while ((at = value.find("<%", at)) != std::string_view::npos) {
    auto known = std::find_if(kPlaceholders.begin(), kPlaceholders.end(),
                              [&](std::string_view p) { return value.substr(at).starts_with(p); });
    if (known == kPlaceholders.end()) {
      // An unknown "<%" is ordinary text: `from` stays behind, so it is escaped with the next
      // part. In "<%<%Email%>" the first two characters are escaped and the placeholder after them
      // is kept.
      ++at;
      continue;
    }
    escape(out, value.substr(from, at - from));
    out.append(*known);
    at = from = at + known->size();
  }
  // The rest after the last known placeholder, or the whole value if it holds none.
  if (from < value.size())
    escape(out, value.substr(from));
  return out;
}

} // namespace

std::string_view name(Theme v) { return v == Theme::Learn ? "Learn" : "Legacy"; }
std::string_view name(OutputFormat v) { return v == OutputFormat::Chm ? "Chm" : "Html"; }
std::string_view display_name(OutputFormat v) { return v == OutputFormat::Chm ? "CHM" : "HTML"; }

std::string_view name(FileNamePolicy v) {
  switch (v) {
  case FileNamePolicy::Auto: return "Auto";
  case FileNamePolicy::Signature: return "Signature";
  case FileNamePolicy::UniqueId: return "UniqueId";
  }
  // Reached only by a value that is none of the enumerators.
  return "Auto";
}

// The index is not checked, so `v` must be one of the enumerators.
std::string_view name(ProjectCompilerVersion v) {
  return kCompilerVersionNames[static_cast<size_t>(v)];
}
std::string_view name(TargetPlatform v) { return kTargetPlatformNames[static_cast<size_t>(v)]; }

bool is_active(const Output &output) {
  // Compiles only while each alternative of `Output` has a member `active`.
  return std::visit([](const auto &o) { return o.active; }, output);
}

std::string expand_placeholders(const DocProject &project, std::string_view text) {
  // Paired with `kPlaceholders` by index, so both lists must change together.
  const std::array<const std::string *, kPlaceholders.size()> values = {
      &project.author, &project.email, &project.summary, &project.copyright, &project.comment};
  std::string out(text);
  // An author "<%Email%>" is filled in by the second step, but an email "<%Author%>" stays, as the
  // author's step is over by then. Only the values are escaped; `text` keeps its markup.
  for (size_t i = 0; i < kPlaceholders.size(); ++i)
    replace_all(out, kPlaceholders[i], html_text(*values[i]));
  return out;
}

std::string describe(const Output &output) {
  // One overload for each kind of output; a new alternative without one does not compile. Doubled
  // braces are literal braces to fmt.
  struct Visitor {
    std::string operator()(const HtmlOutput &o) const {
      return fmt::format("Html {{ active: {}, output_directory: {} }}", flag(o.active),
                         kestrine::debug_quoted(o.output_directory));
    }
    std::string operator()(const ChmOutput &o) const {
      return fmt::format("Chm {{ active: {}, output_file_name: {} }}", flag(o.active),
                         kestrine::debug_quoted(o.output_file_name));
    }
    std::string operator()(const MsHelp2Output &o) const {
      return fmt::format(
          "MsHelp2 {{ active: {}, output_file_name: {}, namespace: {}, title_id: {} }}",
          flag(o.active), kestrine::debug_quoted(o.output_file_name),
          kestrine::debug_quoted(o.namespace_), kestrine::debug_quoted(o.title_id));
    }
    std::string operator()(const HelpAndManualOutput &o) const {
      return fmt::format("HelpAndManual {{ active: {}, output_file_name: {} }}", flag(o.active),
                         kestrine::debug_quoted(o.output_file_name));
    }
  };
  return std::visit(Visitor{}, output);
}

std::string describe(const DocProject &p) {
  std::string sources;
  for (const auto &s : p.sources.source) {
    // Even an empty path is written as two quotes, so `sources` is empty only before the first
    // entry.
    if (!sources.empty())
      sources += ", ";
    sources += kestrine::debug_quoted(s);
  }
  std::string outputs;
  for (const auto &o : p.outputs.output) {
    if (!outputs.empty())
      outputs += ", ";
    outputs += describe(o);
  }
  std::string out = "DocProject { ";
  // Quotes free text, while `value` below writes enum names and flags bare. Both end with a comma
  // and a space, so another field has to follow, which the closing format call provides.
  auto text = [&](std::string_view field, const std::string &value) {
    out += fmt::format("{}: {}, ", field, kestrine::debug_quoted(value));
  };
  auto value = [&](std::string_view field, std::string_view v) {
    out += fmt::format("{}: {}, ", field, v);
  };
  text("manifest_version", p.manifest_version);
  text("title", p.title);
  text("summary", p.summary);
  text("author", p.author);
  text("email", p.email);
  text("copyright", p.copyright);
  text("comment", p.comment);
  text("language", p.language);
  text("charset", p.charset);
  value("theme", name(p.theme));
  text("header_html", p.header_html);
  text("footer_class", p.footer_class);
  text("footer_html", p.footer_html);
  text("custom_defines", p.custom_defines);
  value("global_search_paths", flag(p.global_search_paths));
  value("show_implementation_section", flag(p.show_implementation_section));
  value("show_private_members", flag(p.show_private_members));
  value("show_protected_members", flag(p.show_protected_members));
  value("show_inherited_members", flag(p.show_inherited_members));
  value("show_property_accessors", flag(p.show_property_accessors));
  value("file_name_policy", name(p.file_name_policy));
  value("compiler_version", name(p.compiler_version));
  value("target_platform", name(p.target_platform));
  out += fmt::format("sources: Sources {{ source: [{}] }}, outputs: Outputs {{ output: [{}] }} }}",
                     sources, outputs);
  return out;
}

} // namespace quillstone::manifest
