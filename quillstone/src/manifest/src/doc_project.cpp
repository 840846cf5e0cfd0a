#include "quillstone/manifest/doc_project.h"

#include <array>

#include <fmt/format.h>

#include "support/debug_quoted.h"
#include "xml_tree/element.h"

namespace quillstone::manifest {
namespace {

constexpr std::array<std::string_view, kProjectCompilerVersionCount> kCompilerVersionNames = {
    "Delphi1",   "Delphi2",   "Delphi3",   "Delphi4",    "Delphi5",    "Delphi6",
    "Delphi7",   "Delphi8",   "Delphi2005", "Delphi2006", "Delphi2007", "Delphi2009",
    "Delphi2010", "DelphiXE", "DelphiXE2", "DelphiXE3",  "DelphiXE4",  "DelphiXE5",
    "DelphiXE6", "DelphiXE7", "DelphiXE8", "Delphi10",   "Delphi101",  "Delphi102",
    "Delphi103", "Delphi104", "Delphi11",  "Delphi12",   "Delphi13",
};

constexpr std::array<std::string_view, kTargetPlatformCount> kTargetPlatformNames = {
    "Win32",     "Win64",       "OSX32",     "OSX64",   "OSXArm64",
    "iOSDevice32", "iOSDevice64", "iOSSimulator32", "Android32", "Android64",
    "Linux64",   "iOSSimulatorArm64", "Win64x",
};

std::string_view flag(bool b) { return b ? "true" : "false"; }

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  size_t pos = 0;
  for (;;) {
    size_t hit = text.find(from, pos);
    if (hit == std::string::npos) break;
    out.append(text, pos, hit - pos);
    out += to;
    pos = hit + from.size();
  }
  if (pos == 0) return;
  out.append(text, pos);
  text = std::move(out);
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
  return "Auto";
}

std::string_view name(ProjectCompilerVersion v) {
  return kCompilerVersionNames[static_cast<size_t>(v)];
}
std::string_view name(TargetPlatform v) { return kTargetPlatformNames[static_cast<size_t>(v)]; }

bool is_active(const Output& output) {
  return std::visit([](const auto& o) { return o.active; }, output);
}

std::string expand_placeholders(const DocProject& project, std::string_view text) {
  std::string out(text);
  replace_all(out, "<%Author%>", project.author);
  replace_all(out, "<%Email%>", project.email);
  replace_all(out, "<%Summary%>", project.summary);
  replace_all(out, "<%Copyright%>", project.copyright);
  replace_all(out, "<%Comment%>", project.comment);
  return out;
}

std::string describe(const Output& output) {
  struct Visitor {
    std::string operator()(const HtmlOutput& o) const {
      return fmt::format("Html {{ active: {}, output_directory: {} }}", flag(o.active),
                         kestrine::debug_quoted(o.output_directory));
    }
    std::string operator()(const ChmOutput& o) const {
      return fmt::format("Chm {{ active: {}, output_file_name: {} }}", flag(o.active),
                         kestrine::debug_quoted(o.output_file_name));
    }
    std::string operator()(const MsHelp2Output& o) const {
      return fmt::format("MsHelp2 {{ active: {}, output_file_name: {}, namespace: {}, title_id: {} }}",
                         flag(o.active), kestrine::debug_quoted(o.output_file_name), kestrine::debug_quoted(o.namespace_),
                         kestrine::debug_quoted(o.title_id));
    }
    std::string operator()(const HelpAndManualOutput& o) const {
      return fmt::format("HelpAndManual {{ active: {}, output_file_name: {} }}", flag(o.active),
                         kestrine::debug_quoted(o.output_file_name));
    }
  };
  return std::visit(Visitor{}, output);
}

std::string describe(const DocProject& p) {
  std::string sources;
  for (const auto& s : p.sources.source) {
    if (!sources.empty()) sources += ", ";
    sources += kestrine::debug_quoted(s);
  }
  std::string outputs;
  for (const auto& o : p.outputs.output) {
    if (!outputs.empty()) outputs += ", ";
    outputs += describe(o);
  }
  std::string out = "DocProject { ";
  auto text = [&](std::string_view field, const std::string& value) {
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
