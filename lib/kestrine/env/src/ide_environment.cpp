/*
 * Builds the variable set of the IDE for one installation by layering three sources, later ones
 * replacing earlier ones: the user's environment.proj, the process environment as changed by
 * rsvars.bat, and the overrides stored in the registry. A missing or broken environment.proj is
 * logged and missing overrides are accepted, but an unreadable script ends the read with an error.
 * Overrides come last because their values may refer to variables that the first two sources
 * define.
 */
#include "kestrine/env/ide_environment.h"

#include <libxml/xmlreader.h>

#include "kestrine/env/expand_vars.h"
#include "kestrine/env/set_script.h"
#include "kestrine/platform/host_files.h"
#include "support/unicode.h"
#include "kestrine/platform/windows_path.h"
#include "support/log.h"

namespace kestrine::env {

constexpr std::string_view kLogTarget = "kestrine_env::fs";

// Versions before Delphi 2007 give none, which read_ide_environment turns into an error. The tests
// run from newest to oldest, so Delphi2010 falls through to CodeGear.
std::optional<std::string_view> ide_environment_vendor(CompilerVersion version) {
  if (version >= CompilerVersion::DelphiXE)
    return "Embarcadero";
  if (version >= CompilerVersion::Delphi2009)
    return "CodeGear";
  if (version == CompilerVersion::Delphi2007)
    return "Borland";
  return std::nullopt;
}

namespace {

struct XmlErrors {
  std::string first;
  static void record(void *self, const xmlError *error) {
    auto *errors = static_cast<XmlErrors *>(self);
    // Keeps the first error only, since later ones often follow from it; warnings lie below
    // XML_ERR_ERROR and do not make the document fail.
    if (!errors->first.empty() || error->level < XML_ERR_ERROR)
      return;
    std::string message = error->message ? error->message : "unknown error";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
      message.pop_back();
    errors->first = fmt::format("line {}: {}", error->line, message);
  }
};

std::string_view text_of(const xmlChar *s) {
  return s ? std::string_view(reinterpret_cast<const char *>(s)) : std::string_view();
}

} // namespace

Result<EnvVarMap> parse_environment_proj(std::string_view text) {
  static const bool initialized = (xmlInitParser(), true); // once, before threads race
  (void)initialized;
  // No network, no DTD loading, no entity substitution: the file is the user's, but XML
  // readers must never fetch or expand what a document asks for.
  xmlTextReaderPtr reader =
      xmlReaderForMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                         XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!reader)
    return fail("Failed to parse the environment.proj. cannot create the XML reader");
  std::unique_ptr<xmlTextReader, void (*)(xmlTextReaderPtr)> owner(reader, xmlFreeTextReader);
  XmlErrors errors;
  xmlTextReaderSetStructuredErrorHandler(
      reader, [](void *self, xmlErrorPtr error) { XmlErrors::record(self, error); }, &errors);

  EnvVarMap vars;
  std::optional<std::string> current;
  int status;
  while ((status = xmlTextReaderRead(reader)) == 1) {
    switch (xmlTextReaderNodeType(reader)) {
    case XML_READER_TYPE_ELEMENT: {
      // A self-closing element produces no end event, so making it current would let text that
      // follows it be stored under its name.
      if (xmlTextReaderIsEmptyElement(reader))
        break;
      std::string_view name = text_of(xmlTextReaderConstName(reader));
      if (name != "Project" && name != "ProjectGroup")
        current = std::string(name);
      break;
    }
    // Clearing the name at an end tag keeps text after a closed element from being stored under
    // it.
    case XML_READER_TYPE_END_ELEMENT: current.reset(); break;
    case XML_READER_TYPE_TEXT:
    case XML_READER_TYPE_WHITESPACE:
    case XML_READER_TYPE_SIGNIFICANT_WHITESPACE: {
      // Indentation between elements trims to nothing and is dropped; a second text run in the
      // same element replaces the first.
      std::string_view run = platform::trim_unicode_space(text_of(xmlTextReaderConstValue(reader)));
      if (!run.empty() && current)
        vars.insert(*current, std::string(run));
      break;
    }
    default: break;
    }
  }
  // The read loop ends with 0 at the end of the document and with a negative value on failure; a
  // recorded error fails the parse even when the end was reached.
  if (status != 0 || !errors.first.empty())
    return fail("Failed to parse the environment.proj. {}",
                errors.first.empty() ? "malformed XML" : errors.first);
  return vars;
}

Result<EnvVarMap> read_environment_proj(std::string_view path) {
  auto bytes = platform::read_host_file(path);
  if (!bytes)
    return std::unexpected(bytes.error());
  if (!platform::is_valid_utf8(*bytes))
    return fail("stream did not contain valid UTF-8: {}", path);
  return parse_environment_proj(*bytes);
}

std::string set_command_line(std::string_view script_path) {
  return fmt::format("/C \"\"{}\" && set\"", script_path);
}

// Starts from a copy of the process environment, so the result holds its variables too, not just
// those the script sets. No process is launched here; the command line only appears in the error
// text.
Result<EnvVarMap> capture_script_variables(std::string_view script_path,
                                           const platform::EnvPairs &process_env) {
  auto script = platform::read_host_file(script_path);
  if (!script)
    return std::unexpected(
        Error::format("Failed to execute the cmd. cmd.exe {}", set_command_line(script_path))
            .caused_by(script.error()));
  EnvVarMap vars = EnvVarMap::from_pairs(process_env);
  run_set_script(*script, vars);
  std::string output = format_set_listing(vars);
  if (!platform::is_valid_utf8(output))
    return fail("Failed to convert the output to UTF-8.");
  return parse_set_output(output);
}

namespace fs {

Result<EnvVarMap> read_ide_environment(const Installation &installation,
                                       const platform::EnvPairs &process_env) {
  auto bds = bds_version(installation.version);
  if (!bds)
    return fail("BDSVersion is required.");
  auto vendor = ide_environment_vendor(installation.version);
  if (!vendor)
    return fail("Delphi 2007 or higher is supported.");
  auto appdata = platform::get_env_var(process_env, "APPDATA");
  if (!appdata)
    return std::unexpected(appdata.error());

  std::string env_file = *appdata;
  // For Delphi 12 this gives APPDATA followed by Embarcadero\BDS\23.0\environment.proj.
  for (std::string_view part : {std::string(*vendor), std::string("BDS"), fmt::format("{}.0", *bds),
                                std::string("environment.proj")})
    env_file = platform::join_windows_path(env_file, part);
  EnvVarMap vars;
  if (auto file_vars = read_environment_proj(env_file)) {
    vars = std::move(*file_vars);
  } else {
    log::warn(kLogTarget, "Failed to read environment.proj: {}", file_vars.error().display());
  }

  auto root = installation.root_dir();
  if (!root)
    return std::unexpected(root.error());
  std::string script =
      platform::join_windows_path(platform::join_windows_path(*root, "bin"), "rsvars.bat");
  auto captured = capture_script_variables(script, process_env);
  if (!captured)
    return std::unexpected(captured.error());
  for (const auto &[name, value] : *captured)
    vars.insert(name, value);

  // An IDE without overrides has no "Environment Variables" key at all: nothing to add.
  auto overrides = installation.environment_variables();
  if (!overrides) {
    log::debug(kLogTarget, "no IDE environment overrides: {}", overrides.error().display());
    return vars;
  }
  // Each value is expanded before it is stored, so an override PATH of C:\x;$(PATH) extends the
  // earlier PATH, and an override sees the ones listed before it.
  for (auto &[name, value] : *overrides)
    vars.insert(name, expand_vars(std::move(value), vars));
  return vars;
}

Result<EnvVarMap> read_ide_environment(const Installation &installation) {
  return read_ide_environment(installation, platform::process_environment());
}

} // namespace fs
} // namespace kestrine::env
