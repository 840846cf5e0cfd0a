/*
 * Turns a documentation project into XML text and back, and keeps its list of sources. Loading
 * parses the whole file first, copies the elements into the fields one at a time through a small
 * reader, then upgrades the old header placeholder and adds the link table from the companion
 * file. Saving runs the fields through a writer that builds the complete text in memory, so a
 * refused value stops the save before the disk is touched. Added sources are resolved to a main
 * source, checked against the list and stored relative to the project's folder, so FileName should
 * be set before sources are added.
 */
#include "docgen/models/documentation_project.h"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "corvane/exceptions.h"
#include "corvane/file_utils.h"
#include "corvane/xml.h"
#include "docgen/models/project_sources.h"
#include "docgen/models/text_file.h"
#include "kestrine/platform/host_files.h"
#include "kestrine/platform/path_text.h"
#include "kestrine/platform/windows_path.h"
#include "support/ascii.h"
#include "support/unicode.h"
#include "support/xml_escape.h"

namespace docgen::models {
namespace {

namespace manifest = quillstone::manifest;
using corvane::EConvertError;

constexpr std::string_view kDefaultHeader = "<%TopicTitle%>";
constexpr std::string_view kDefaultFooter = "Powered by <a href=\"https://quillstone.example/\" "
                                            "target=\"_blank\">Quillstone 2025 - Tessaly</a>";
// The order must match TOutputType: OutputTypeName uses the enum value as an index into this
// table, and OutputTypeFromText casts the index it finds back to the enum.
constexpr std::string_view kOutputTypeNames[] = {"HTML", "CHM", "MSHELP2", "HelpAndManual"};
constexpr std::string_view kUrlsExtension = ".urls";

// Every occurrence of `from` in `text`, compared without case, replaced by `to`.
std::string ReplaceAllNoCase(std::string_view text, std::string_view from, std::string_view to) {
  // The result is built apart from the input, and inserted text is not searched again, so a
  // replacement that contains `from` cannot loop. `from` must not be empty, because the position
  // would then never advance.
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    if (text.size() - pos >= from.size() &&
        kestrine::ascii_iequals(text.substr(pos, from.size()), from)) {
      out += to;
      pos += from.size();
    } else {
      out += text[pos++];
    }
  }
  return out;
}

// The cast matters where char is signed: bytes of a multi-byte UTF-8 character would be negative
// and count as space, splitting a define in the middle of a letter. Control characters count as
// space too.
bool IsDefineSpace(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Text content: markup escaped, every line break written as CR LF.
void AppendText(std::string &out, std::string_view text) {
  std::string escaped = kestrine::xml_writer::escape_text(text).str();
  for (size_t i = 0; i < escaped.size(); ++i) {
    char c = escaped[i];
    if (c == '\r' || c == '\n') {
      out += "\r\n";
      // A CR LF pair is one break, so its LF is skipped here; "a\r\nb\nc" becomes "a\r\nb\r\nc"
      // and not a text with a blank line after "a".
      if (c == '\r' && i + 1 < escaped.size() && escaped[i + 1] == '\n')
        ++i;
    } else {
      out += c;
    }
  }
}

// Builds the XML text line by line in memory. The caller passes the nesting level of each element
// and pairs Open with Close itself; nothing checks the nesting.
class TXmlWriter {
public:
  // `attributes` is pasted in as it is, so it has to start with a space and be escaped already, as
  // in ` Type="CHM"`. Names are not escaped either.
  void Open(std::string_view name, int level, std::string_view attributes = {}) {
    Indent(level);
    text_ += fmt::format("<{}{}>\r\n", name, attributes);
  }
  void Close(std::string_view name, int level) {
    Indent(level);
    text_ += fmt::format("</{}>\r\n", name);
  }
  void Element(std::string_view name, std::string_view value, int level) {
    // The check comes before the indent, so a refused value leaves no half-written line in the
    // text.
    CheckWritable(name, value);
    Indent(level);
    if (value.empty()) {
      text_ += fmt::format("<{}/>\r\n", name);
      return;
    }
    text_ += fmt::format("<{}>", name);
    AppendText(text_, value);
    text_ += fmt::format("</{}>\r\n", name);
  }
  void Element(std::string_view name, bool value, int level) {
    // The string_view must be spelled out: a plain `const char *` converts to bool more readily
    // than to string_view, so the call would pick this same overload again and recurse without
    // end.
    Element(name, std::string_view(value ? "true" : "false"), level);
  }
  void Element(std::string_view name, unsigned value, int level) {
    Element(name, std::to_string(value), level);
  }
  // Moves the text out, declaration included, so this is the last call on a writer.
  std::string Take() { return std::move(text_); }

private:
  // XML 1.0 has no form for control characters other than tab and line breaks, and the
  // file is UTF-8: such a value is refused before anything is written.
  static void CheckWritable(std::string_view name, std::string_view value) {
    // Bytes from 0x80 up are compared as unsigned and pass here; the UTF-8 check below judges
    // them. A vertical tab, value 11, is reported as U+000B.
    for (char c : value)
      if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
        throw corvane::EArgumentException(
            fmt::format("{} holds the control character U+{:04X}, which a project file cannot hold",
                        name, static_cast<unsigned>(c)));
    if (!kestrine::platform::is_valid_utf8(value))
      throw corvane::EArgumentException(fmt::format("{} is not valid UTF-8 text", name));
  }
  void Indent(int level) { text_.append(static_cast<size_t>(level) * 2, ' '); }
  std::string text_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
};

// Reading the children of the root by name, converting as the fields need.
class TProjectReader {
public:
  // Keeps only a reference, so the document has to outlive the reader.
  explicit TProjectReader(const corvane::xml::TXmlDocument &doc) : doc_(doc) {}

  std::optional<std::string> Text(std::string_view path) const {
    return doc_.SelectSingleNodeText(path);
  }
  std::string Child(std::string_view name) const {
    return Text(fmt::format("/*/{}", name)).value_or("");
  }

  // `absent` stands in only for a missing node. A node that is there with empty text goes to
  // ToBoolean and raises EConvertError.
  bool Boolean(std::string_view path, bool absent) const {
    std::optional<std::string> text = Text(path);
    return text ? ToBoolean(*text) : absent;
  }
  // `count` is the number of enum values, which are taken to run from 0 without gaps. With a count
  // of 3, "2" is accepted and "3" raises "... is out of range 0..2", so the cast below cannot
  // produce a value outside that range.
  template <class Enum> Enum Number(std::string_view name, Enum absent, unsigned count) const {
    std::optional<std::string> text = Text(fmt::format("/*/{}", name));
    if (!text)
      return absent;
    int32_t value = ToInteger(*text);
    if (value < 0 || static_cast<unsigned>(value) >= count)
      throw EConvertError(fmt::format("{}: {} is out of range 0..{}", name, value, count - 1));
    return static_cast<Enum>(value);
  }

  static bool ToBoolean(std::string_view text) {
    if (kestrine::ascii_iequals(text, "true"))
      return true;
    if (kestrine::ascii_iequals(text, "false"))
      return false;
    // Any whole number is accepted as well: "0" is false, while "1" and "-1" are true.
    int32_t number = 0;
    if (ParseInteger(text, number))
      return number != 0;
    throw EConvertError(fmt::format("'{}' is not a valid boolean value", text));
  }
  static int32_t ToInteger(std::string_view text) {
    int32_t number = 0;
    if (!ParseInteger(text, number))
      throw EConvertError(fmt::format("'{}' is not a valid integer value", text));
    return number;
  }

private:
  static bool ParseInteger(std::string_view text, int32_t &number) {
    // from_chars takes no leading "+", so one is dropped first. It skips no white space, and the
    // end check refuses trailing text: "+12" gives 12, while " 12", "12x", "" and a number too
    // large for 32 bits all fail.
    std::string_view digits = text.starts_with('+') ? text.substr(1) : text;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    return ec == std::errc() && end == digits.data() + digits.size() && !digits.empty();
  }
  const corvane::xml::TXmlDocument &doc_;
};

// A path taken against the project's folder, "." and ".." resolved, in one spelling for
// comparing without case.
std::string ComparablePath(const std::string &dir, std::string_view path) {
  // For a project in "C:\Work\Docs", the entry "..\App\A.dpr" becomes "c:/work/app/a.dpr". While
  // the project has no folder, a relative path stays relative and its dots are not resolved. Only
  // ASCII letters are folded, so names that differ in the case of an accented letter count as
  // different files. The result is for comparing, not for opening files.
  std::string joined = corvane::utils::CombinePath(dir, path);
  if (!corvane::utils::IsRelativePath(joined))
    joined = kestrine::platform::absolute_path_text("/", joined);
  std::string out = kestrine::platform::to_forward_slashes(joined);
  for (char &c : out)
    c = kestrine::ascii_lower(c);
  return out;
}

} // namespace

std::string_view OutputTypeName(TOutputType type) {
  return kOutputTypeNames[static_cast<size_t>(type)];
}

TOutputType OutputTypeFromText(std::string_view text) {
  for (size_t i = 0; i < std::size(kOutputTypeNames); ++i)
    if (kestrine::ascii_iequals(kOutputTypeNames[i], text))
      return static_cast<TOutputType>(i);
  throw corvane::EInvalidOpException(fmt::format("Invalid output Type: {}", text));
}

// Orders names by their lower-cased bytes, a prefix before the longer name. The map treats two
// names as one when neither is less, so "Home" and "HOME" share an entry. Bytes are compared as
// unsigned to give the same order whether char is signed or not.
bool TUrlTable::NoCaseLess::operator()(const std::string &a, const std::string &b) const {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char x = kestrine::ascii_lower(a[i]), y = kestrine::ascii_lower(b[i]);
    if (x != y)
      return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  return a.size() < b.size();
}

void TUrlTable::Set(std::string_view name, std::string value) {
  // `value` is copied here and not moved, so it is still intact for the assignment when the name
  // exists. The entry then keeps the spelling it was first stored under.
  auto [it, inserted] = entries_.try_emplace(std::string(name), value);
  if (!inserted)
    it->second = std::move(value);
}

std::optional<std::string> TUrlTable::Get(std::string_view name) const {
  auto it = entries_.find(std::string(name));
  if (it == entries_.end())
    return std::nullopt;
  return it->second;
}

std::string JoinDefines(std::span<const std::string> defines) {
  std::string out;
  for (size_t i = 0; i < defines.size(); ++i) {
    const std::string &define = defines[i];
    if (i > 0)
      out += ',';
    // An empty define is written as two quotes, since a lone empty entry would otherwise vanish.
    // The entries A, B C, an empty one and D"E become A,"B C","","D""E", which SplitDefines turns
    // back into the same four.
    bool quote = define.empty() || std::any_of(define.begin(), define.end(), [](char c) {
                   return IsDefineSpace(c) || c == ',' || c == '"';
                 });
    if (!quote) {
      out += define;
      continue;
    }
    out += '"';
    for (char c : define)
      out += c == '"' ? std::string_view("\"\"") : std::string_view(&c, 1);
    out += '"';
  }
  return out;
}

std::vector<std::string> SplitDefines(std::string_view text) {
  std::vector<std::string> defines;
  size_t pos = 0, n = text.size();
  auto skip_space = [&] {
    while (pos < n && IsDefineSpace(text[pos]))
      ++pos;
  };
  skip_space();
  // Each round starts on a character that is not white space and consumes an entry, a comma or
  // both, so the loop always advances. A round that starts on a comma adds an empty entry: "A
  // B,,C" gives A, B, an empty entry and C.
  while (pos < n) {
    std::string define;
    if (text[pos] == '"') {
      // Inside quotes, commas and spaces belong to the entry. A doubled quote adds one quote and a
      // single one ends the entry; without a closing quote the entry runs to the end of the text.
      for (++pos; pos < n; ++pos) {
        if (text[pos] != '"') {
          define += text[pos];
        } else if (pos + 1 < n && text[pos + 1] == '"') {
          define += '"';
          ++pos;
        } else {
          ++pos;
          break;
        }
      }
    } else {
      // A quote that is not the first character of an entry is ordinary text here, so A"B stays
      // one entry.
      while (pos < n && !IsDefineSpace(text[pos]) && text[pos] != ',')
        define += text[pos++];
    }
    defines.push_back(std::move(define));
    skip_space();
    if (pos < n && text[pos] == ',') {
      if (pos + 1 == n)
        defines.emplace_back(); // "a," ends with an empty entry
      ++pos;
      skip_space();
    }
  }
  return defines;
}

TDocumentationProject::TDocumentationProject()
    : HeaderHtml(kDefaultHeader), FooterHtml(kDefaultFooter) {
  Outputs.HTML = {true, "Doc\\Html"};
  Outputs.CHM = {true, "Doc\\CHM\\Example.chm"};
  Outputs.MSHelp2 = {false, "Doc\\MSHelp2\\Example.HxS", "", "library"};
  Outputs.HelpAndManual = {false, "Doc\\HM\\Example.hmxp"};
}

// Sets only the Title, the output paths and the help namespace; FileName, the Active flags and all
// other fields keep their values. For "Api v2.qsproj" the CHM file is "build\docs\chm\Api v2.chm"
// and the namespace "Apiv2". A name without ASCII letters, digits or underscores gives an empty
// namespace.
void TDocumentationProject::InitNew(std::string_view path) {
  std::string name = corvane::utils::ExtractFileNameWithoutExt(path);
  Title = name;
  Outputs.HTML.OutputDirectory = "build\\docs\\html";
  Outputs.CHM.OutputFileName = "build\\docs\\chm\\" + name + ".chm";
  Outputs.MSHelp2.OutputFileName = "build\\docs\\mshelp2\\" + name + ".HxS";
  std::string ns;
  for (char c : name)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')
      ns += c;
  Outputs.MSHelp2.Namespace = ns;
  Outputs.HelpAndManual.OutputFileName = "build\\docs\\hm\\" + name + ".hmxp";
}

void TDocumentationProject::LoadFromFile(const std::string &path) {
  // Set before the file is parsed, so FileName holds the new path even when loading fails.
  FileName = path;
  auto doc = corvane::xml::LoadXmlDocument(path);
  TProjectReader r(*doc);
  Version = r.Text("/*/@Version").value_or("");
  Title = r.Child("Title");
  Summary = r.Child("Summary");
  Author = r.Child("Author");
  Email = r.Child("Email");
  Copyright = r.Child("Copyright");
  Comment = r.Child("Comment");
  Language = r.Child("Language");
  Charset = r.Child("Charset");
  HeaderHtml = r.Child("HeaderHtml");
  FooterHtml = r.Child("FooterHtml");
  CustomDefines = SplitDefines(r.Child("CustomDefines"));
  GlobalSearchPaths = r.Boolean("/*/GlobalSearchPaths", false);
  ShowImplementationSection = r.Boolean("/*/ShowImplementationSection", false);
  ShowPrivateMembers = r.Boolean("/*/ShowPrivateMembers", false);
  ShowProtectedMembers = r.Boolean("/*/ShowProtectedMembers", true);
  ShowInheritedMembers = r.Boolean("/*/ShowInheritedMembers", true);
  ShowPropertyAccessors = r.Boolean("/*/ShowPropertyAccessors", true);
  FileNamePolicy =
      r.Number("FileNamePolicy", TFileNamePolicy::Auto, manifest::kFileNamePolicyCount);
  CompilerVersion =
      r.Number("CompilerVersion", kDefaultCompilerVersion, manifest::kProjectCompilerVersionCount);
  TargetPlatform =
      r.Number("TargetPlatform", TTargetPlatform::Win32, manifest::kTargetPlatformCount);
  // Every child element of the first Sources counts as a source, whatever its name.
  Sources = doc->SelectNodeTexts("/*/Sources[1]/*");

  Outputs.HelpAndManual.Active = false;
  bool help_and_manual_read = false;
  // XPath positions start at 1, hence the loop from 1 to the count. Outputs are told apart by
  // their Type attribute and not by element name or order; one without a Type raises the
  // invalid-type error, and of two with the same Type the later wins.
  size_t outputs = doc->SelectNodeTexts("/*/Outputs[1]/*").size();
  for (size_t i = 1; i <= outputs; ++i) {
    std::string output = fmt::format("/*/Outputs[1]/*[{}]", i);
    auto value = [&](std::string_view child) {
      return r.Text(fmt::format("{}/{}", output, child)).value_or("");
    };
    TOutputType type = OutputTypeFromText(r.Text(output + "/@Type").value_or(""));
    bool active = r.Boolean(output + "/Active", false);
    switch (type) {
    case TOutputType::otHTML: Outputs.HTML = {active, value("OutputDirectory")}; break;
    case TOutputType::otCHM: Outputs.CHM = {active, value("OutputFileName")}; break;
    case TOutputType::otMSHELP2:
      Outputs.MSHelp2 = {active, value("OutputFileName"), value("Namespace"), value("TitleID")};
      break;
    case TOutputType::otHelpAndManual:
      Outputs.HelpAndManual = {active, value("OutputFileName")};
      help_and_manual_read = true;
      break;
    }
  }
  // The file name is filled in when the element is missing or names no file. In the second case
  // the Active flag that was read is kept.
  if (!help_and_manual_read || Outputs.HelpAndManual.OutputFileName.empty())
    Outputs.HelpAndManual.OutputFileName =
        "Doc\\HM\\" + corvane::utils::ExtractFileNameWithoutExt(path) + ".hmxp";

  // Has to follow the reading of Version and HeaderHtml. Only the header is rewritten; "<%Title%>"
  // in the footer keeps its meaning, which ExpandFooter gives it.
  if (Version == "1.0") {
    HeaderHtml = ReplaceAllNoCase(HeaderHtml, "<%Title%>", "<%TopicTitle%>");
    Version = kProjectFileVersion;
  }

  // The extension comes without its dot, hence the + 1: "/p/Api.qsproj" loses 7 characters and
  // leads to "/p/Api.urls". A path without an extension gets ".urls" appended whole.
  std::optional<std::string_view> ext = kestrine::platform::windows_extension(path);
  std::string_view stem =
      std::string_view(path).substr(0, path.size() - (ext ? ext->size() + 1 : 0));
  LoadUrls(std::string(stem) + std::string(kUrlsExtension));
}

std::string TDocumentationProject::SaveText() const {
  TXmlWriter w;
  // The constant is written and not the Version field, so a project loaded with another version
  // text is saved as the current one.
  w.Open("Project", 0, fmt::format(" Version=\"{}\"", kProjectFileVersion));
  w.Element("Title", Title, 1);
  w.Element("Summary", Summary, 1);
  w.Element("Author", Author, 1);
  w.Element("Email", Email, 1);
  w.Element("Copyright", Copyright, 1);
  w.Element("Comment", Comment, 1);
  w.Element("Language", Language, 1);
  w.Element("Charset", Charset, 1);
  w.Element("HeaderHtml", HeaderHtml, 1);
  w.Element("FooterHtml", FooterHtml, 1);
  w.Element("CustomDefines", JoinDefines(CustomDefines), 1);
  w.Element("GlobalSearchPaths", GlobalSearchPaths, 1);
  w.Element("ShowImplementationSection", ShowImplementationSection, 1);
  w.Element("ShowPrivateMembers", ShowPrivateMembers, 1);
  w.Element("ShowProtectedMembers", ShowProtectedMembers, 1);
  w.Element("ShowInheritedMembers", ShowInheritedMembers, 1);
  w.Element("ShowPropertyAccessors", ShowPropertyAccessors, 1);
  w.Element("FileNamePolicy", static_cast<unsigned>(FileNamePolicy), 1);
  w.Element("CompilerVersion", static_cast<unsigned>(CompilerVersion), 1);
  w.Element("TargetPlatform", static_cast<unsigned>(TargetPlatform), 1);
  if (Sources.empty()) {
    // The typed empty string_view selects the text overload and gives "<Sources/>".
    w.Element("Sources", std::string_view(), 1);
  } else {
    w.Open("Sources", 1);
    for (const std::string &source : Sources)
      w.Element("Source", source, 2);
    w.Close("Sources", 1);
  }
  w.Open("Outputs", 1);
  auto open_output = [&](TOutputType type, bool active) {
    w.Open("Output", 2, fmt::format(" Type=\"{}\"", OutputTypeName(type)));
    w.Element("Active", active, 3);
  };
  open_output(TOutputType::otHTML, Outputs.HTML.Active);
  w.Element("OutputDirectory", Outputs.HTML.OutputDirectory, 3);
  w.Close("Output", 2);
  open_output(TOutputType::otCHM, Outputs.CHM.Active);
  w.Element("OutputFileName", Outputs.CHM.OutputFileName, 3);
  w.Close("Output", 2);
  open_output(TOutputType::otMSHELP2, Outputs.MSHelp2.Active);
  w.Element("OutputFileName", Outputs.MSHelp2.OutputFileName, 3);
  w.Element("Namespace", Outputs.MSHelp2.Namespace, 3);
  w.Element("TitleID", Outputs.MSHelp2.TitleID, 3);
  w.Close("Output", 2);
  open_output(TOutputType::otHelpAndManual, Outputs.HelpAndManual.Active);
  w.Element("OutputFileName", Outputs.HelpAndManual.OutputFileName, 3);
  w.Close("Output", 2);
  w.Close("Outputs", 1);
  w.Close("Project", 0);
  return w.Take();
}

void TDocumentationProject::SaveToFile(const std::string &path) const {
  // SaveText finishes, or throws, before SaveTextFile is entered, so a refused value leaves the
  // existing file alone. FileName is not changed by saving to another path.
  SaveTextFile(path, SaveText(), true);
}

void TDocumentationProject::Save() const {
  if (!FileName.empty())
    SaveToFile(FileName);
}

// A missing file is no error, since the companion is optional. Lines without "=" are skipped, a
// repeated name takes the last address, and nothing is trimmed: "Find=page?q=1" stores "page?q=1"
// under "Find".
void TDocumentationProject::LoadUrls(const std::string &path) {
  if (!kestrine::platform::host_path_exists(path))
    return;
  for (const std::string &line : ReadTextLines(path)) {
    size_t eq = line.find('=');
    if (eq != std::string::npos)
      Urls.Set(std::string_view(line).substr(0, eq), line.substr(eq + 1));
  }
}

std::string TDocumentationProject::ProjectDir() const { return ExtractFileDir(FileName); }

bool TDocumentationProject::HasSource(std::string_view path) const {
  std::string dir = ProjectDir();
  std::string wanted = ComparablePath(dir, path);
  for (const std::string &source : Sources)
    if (ComparablePath(dir, source) == wanted)
      return true;
  return false;
}

void TDocumentationProject::AddSource(const std::string &path) {
  // The check runs on the resolved main source, so adding "A.dproj" after its "A.dpr" adds
  // nothing. An unreadable project file raises from here.
  std::string main = ResolveMainSource(path);
  if (main.empty() || HasSource(main))
    return;
  Sources.push_back(RelativePath(ProjectDir(), main));
}

// Sources are appended as the paths are worked through, so those added before a group or project
// raises an error stay in the list.
void TDocumentationProject::AddSources(std::span<const std::string> paths) {
  for (const std::string &path : paths) {
    std::vector<std::string> projects;
    if (ExpandProjectGroup(path, projects)) {
      for (const std::string &project : projects)
        AddSource(project);
    } else if (IsProjectFile(path)) {
      AddSource(path);
    }
  }
}

std::string TDocumentationProject::ExpandFooter(std::string_view text) const {
  std::string out(text);
  const std::pair<std::string_view, const std::string *> fields[] = {
      {"<%Title%>", &Title},     {"<%Author%>", &Author},       {"<%Email%>", &Email},
      {"<%Summary%>", &Summary}, {"<%Copyright%>", &Copyright}, {"<%Comment%>", &Comment},
  };
  // Each pass runs over the result of the one before, so the order of the table shows: a Title
  // holding "<%Author%>" has it replaced in the next pass, while "<%Title%>" inside Author stays
  // as text.
  for (const auto &[placeholder, value] : fields)
    out = ReplaceAllNoCase(out, placeholder, *value);
  return out;
}

} // namespace docgen::models
