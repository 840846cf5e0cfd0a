/*
 * Turns the raw argument list into a project path, an optional import file and an optional
 * compiler version. ParseWizardCommandLine walks the arguments once and asks ReadSwitch about
 * those not already consumed as a value. The first plain argument becomes the project, while a
 * later non-empty switch value replaces an earlier one. The compiler text is decoded after the
 * loop, so it may stand before or after the import.
 */
#include "docgen/forms/wizard_command_line.h"

#include <charconv>
#include <cstdint>

#include "support/ascii.h"

namespace docgen::forms {
namespace {

constexpr std::string_view kImportSwitch = "import";
constexpr std::string_view kCompilerSwitch = "compiler";
constexpr int kLastCompilerVersion = static_cast<int>(models::TCompilerVersion::Delphi13);

struct Switch {
  std::string_view name;                 // lower case, or empty for no switch
  std::optional<std::string_view> value; // after ":"
};

// The switch `arg` opens: "-" opens any name, "/" only a known one.
std::optional<Switch> ReadSwitch(std::string_view arg) {
  if (arg.empty() || (arg[0] != '-' && arg[0] != '/'))
    return std::nullopt;
  std::string_view rest = arg.substr(1);
  size_t colon = rest.find(':');
  std::string_view name = rest.substr(0, colon);
  Switch found;
  for (std::string_view known : {kImportSwitch, kCompilerSwitch})
    if (kestrine::ascii_iequals(name, known))
      found.name = known;
  // An unknown name after "/" is left as a path, so "/home/u/Doc" can be the project; after "-" it
  // comes back as a switch with an empty name, which the parser skips.
  if (found.name.empty() && arg[0] == '/')
    return std::nullopt;
  if (colon != std::string_view::npos)
    found.value = rest.substr(colon + 1);
  return found;
}

// The compiler version of `text`: a decimal integer (with an optional sign) whose low
// byte is a version number.
std::optional<models::TCompilerVersion> CompilerFromText(std::string_view text) {
  // from_chars accepts a leading minus but not a plus, so the plus is taken off first.
  if (!text.empty() && text[0] == '+')
    text.remove_prefix(1);
  long long n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  // 282 is 256 + 26 and gives 26; -1 gives 255, which is above the last version and is refused.
  int low = static_cast<int>(static_cast<uint8_t>(n));
  if (low > kLastCompilerVersion)
    return std::nullopt;
  return static_cast<models::TCompilerVersion>(low);
}

} // namespace

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  size_t folder_end = path.find_last_of("\\/");
  size_t name_start = folder_end == std::string_view::npos ? 0 : folder_end + 1;
  size_t dot = path.rfind('.');
  std::string out(path);
  // In "/home/u.v/Doc" the last dot is at 7 but the name starts at 10, so nothing is cut.
  if (dot != std::string_view::npos && dot >= name_start)
    out.resize(dot);
  out += ext;
  return out;
}

TWizardCommandLine ParseWizardCommandLine(std::span<const std::string> args) {
  TWizardCommandLine line;
  line.Empty = args.empty();
  if (line.Empty)
    return line;
  std::optional<std::string> project;
  std::optional<std::string_view> compiler_text;
  for (size_t i = 0; i < args.size(); ++i) {
    auto sw = ReadSwitch(args[i]);
    if (!sw) {
      if (!project)
        project = args[i];
      continue;
    }
    if (sw->name.empty())
      continue;
    std::optional<std::string_view> value = sw->value;
    // A colon, even with nothing after it, leaves the next argument alone; without one the next
    // argument is consumed, whatever it looks like.
    if (!value && i + 1 < args.size())
      value = args[++i];
    if (!value)
      continue;
    if (sw->name == kImportSwitch) {
      if (!value->empty())
        line.ImportFile = std::string(*value);
    } else {
      compiler_text = *value;
    }
  }
  line.ProjectFile = ChangeFileExt(project.value_or(""), ".qsproj");
  if (line.ImportFile && compiler_text)
    line.Compiler = CompilerFromText(*compiler_text);
  return line;
}

} // namespace docgen::forms
