/*
 * Turns the text of a qsproj XML file into a DocProject, or into an Error that describes the
 * problem that stopped it. parse_doc_project refuses NUL bytes, then Parser finds the root
 * element, takes its attributes and then its children, and looks each one up in the kSettings
 * table, which says how to read the value and where to store it. Unknown attributes and elements
 * are passed over; a repeated or absent known one is an error. The read methods draw from one
 * shared event stream, so each has to consume its element up to the end tag before its caller asks
 * for the next event.
 */
#include "quillstone/manifest/qsproj_reader.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "support/debug_quoted.h"
#include "support/record_errors.h"
#include "support/unicode.h"
#include "xml_tree/attribute_reader.h"
#include "xml_tree/element.h"
#include "xml_tree/unescape.h"
#include "xml_tree/xml_reader.h"

namespace quillstone::manifest {
namespace {

using kestrine::Error;
using kestrine::Result;
using xml_tree::Event;
using xml_tree::EventKind;

// The largest value a number setting may have before its range check.
constexpr unsigned kMaxNumber = 255;

// Selects the conversion that read_setting applies to an element. Attribute marks a row that a
// child element cannot fill: read_root skips an element that matches one.
enum class ValueKind : uint8_t {
  Attribute, // the root's `Version`
  Text,
  Bool,
  Theme,
  FileNamePolicy,
  CompilerVersion,
  TargetPlatform,
  Sources,
  Outputs,
};

// One row of the settings table. The key serves both for the lookup and as the name in error
// messages; an attribute's key starts with "@", so an attribute and an element of the same name
// stay apart. Text, Attribute and Bool rows carry the member to fill, while the other kinds leave
// both pointers null because read_setting names their members itself.
struct Setting {
  std::string_view key;
  ValueKind kind;
  bool required;
  std::string DocProject::*text = nullptr; // Text and Attribute
  bool DocProject::*flag = nullptr;        // Bool
};

// The settings of the root in the order their absence is reported.
const std::array<Setting, 25> kSettings = {{
    {"@Version", ValueKind::Attribute, true, &DocProject::manifest_version},
    {"Title", ValueKind::Text, true, &DocProject::title},
    {"Summary", ValueKind::Text, false, &DocProject::summary},
    {"Author", ValueKind::Text, false, &DocProject::author},
    {"Email", ValueKind::Text, false, &DocProject::email},
    {"Copyright", ValueKind::Text, false, &DocProject::copyright},
    {"Comment", ValueKind::Text, false, &DocProject::comment},
    {"Language", ValueKind::Text, false, &DocProject::language},
    {"Charset", ValueKind::Text, false, &DocProject::charset},
    {"Theme", ValueKind::Theme, false},
    {"HeaderHtml", ValueKind::Text, false, &DocProject::header_html},
    {"FooterClass", ValueKind::Text, false, &DocProject::footer_class},
    {"FooterHtml", ValueKind::Text, false, &DocProject::footer_html},
    {"CustomDefines", ValueKind::Text, false, &DocProject::custom_defines},
    {"GlobalSearchPaths", ValueKind::Bool, false, nullptr, &DocProject::global_search_paths},
    {"ShowImplementationSection", ValueKind::Bool, false, nullptr,
     &DocProject::show_implementation_section},
    {"ShowPrivateMembers", ValueKind::Bool, false, nullptr, &DocProject::show_private_members},
    {"ShowProtectedMembers", ValueKind::Bool, false, nullptr, &DocProject::show_protected_members},
    {"ShowInheritedMembers", ValueKind::Bool, false, nullptr, &DocProject::show_inherited_members},
    {"ShowPropertyAccessors", ValueKind::Bool, false, nullptr,
     &DocProject::show_property_accessors},
    {"FileNamePolicy", ValueKind::FileNamePolicy, true},
    {"CompilerVersion", ValueKind::CompilerVersion, true},
    {"TargetPlatform", ValueKind::TargetPlatform, true},
    {"Sources", ValueKind::Sources, true},
    {"Outputs", ValueKind::Outputs, true},
}};

// The `Type` values of an output, in the order of the "unknown field" message.
enum class OutputKind : uint8_t { Html, Chm, MsHelp2, HelpAndManual };
// The position of a name here must equal the value of its OutputKind, since read_output casts the
// index it finds to the enum.
constexpr std::array<std::string_view, 4> kOutputTypes = {"HTML", "CHM", "MSHELP2",
                                                          "HelpAndManual"};

// The child fields of each output kind, in the order their absence is reported.
struct OutputField {
  std::string_view key;
  bool is_bool;
};
// Positions in these tables matter: read_output stores each text under its field's index and later
// takes index 1 as the output directory or file name.
constexpr std::array<OutputField, 2> kHtmlFields = {{{"Active", true}, {"OutputDirectory", false}}};
constexpr std::array<OutputField, 2> kFileFields = {{{"Active", true}, {"OutputFileName", false}}};
// Four is the most fields a kind may have while `texts` and `seen` in read_output hold four
// entries; a longer table needs larger arrays there.
constexpr std::array<OutputField, 4> kMsHelp2Fields = {
    {{"Active", true}, {"OutputFileName", false}, {"Namespace", false}, {"TitleID", false}}};

// These are the four white space characters of XML. std::isspace would also accept vertical tab
// and form feed and depends on the locale.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The result is a view into the argument, so the caller's string must outlive it. Text of white
// space alone gives an empty view.
std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && is_space(s.back()))
    s.remove_suffix(1);
  return s;
}

// At most `kMaxQuotedTextBytes` of a text from the file: a message quotes no more of the
// file than that.
kestrine::platform::Utf8Prefix excerpt(std::string_view text) {
  return kestrine::platform::utf8_prefix(text, kMaxQuotedTextBytes);
}

// `text` in double quotes, escaped, "..." before the closing quote when it was cut.
std::string quoted_excerpt(std::string_view text) {
  auto [shown, cut] = excerpt(text);
  std::string out = kestrine::debug_quoted(shown);
  if (cut)
    out.insert(out.size() - 1, "...");
  return out;
}

// `text` as a field or variant name in a message: "..." after it when it was cut.
std::string excerpt_name(std::string_view text) {
  auto [shown, cut] = excerpt(text);
  std::string out(shown);
  if (cut)
    out += "...";
  return out;
}

// Callers pass the whole text, as shortening and escaping happen here. For "yes" where a boolean
// is due the message is: invalid type: string "yes", expected a boolean.
Error type_error(std::string_view text, std::string_view expected) {
  return Error(kestrine::record_errors::invalid_type("string " + quoted_excerpt(text), expected));
}

// A NUL byte is no XML character, written raw or as `&#0;`.
Result<void> refuse_nul(std::string_view text) {
  size_t nul = text.find('\0');
  if (nul == std::string_view::npos)
    return {};
  size_t line = 1, column = 1;
  for (unsigned char c : text.substr(0, nul)) {
    if (c == '\n') {
      ++line;
      column = 1;
    } else if ((c & 0xC0) != 0x80) {
      ++column;
    }
  }
  return kestrine::fail("invalid character at line {}, column {}: U+0000 is not an XML character",
                        line, column);
}

// Lists the numbers from 0 to count - 1. A value of 3 with a count of 3 gives "invalid value: 3,
// expected one of: 0, 1, 2".
Error range_error(unsigned value, unsigned count) {
  std::string message = "invalid value: " + std::to_string(value) + ", expected one of: ";
  for (unsigned i = 0; i < count; ++i) {
    if (i > 0)
      message += ", ";
    message += std::to_string(i);
  }
  return Error(std::move(message));
}

Error missing(std::string_view key) { return Error(kestrine::record_errors::missing_field(key)); }
Error duplicate(std::string_view key) {
  return Error(kestrine::record_errors::duplicate_field(key));
}

// The comparison is exact, so "True" and "FALSE" are refused. White space around the value is no
// concern here because read_text has trimmed it.
Result<bool> parse_bool(std::string_view text) {
  if (text == "true" || text == "1")
    return true;
  if (text == "false" || text == "0")
    return false;
  return std::unexpected(type_error(text, "a boolean"));
}

// An optional "+" and decimal digits with a value of at most 255.
Result<unsigned> parse_u8(std::string_view text) {
  // `text` stays whole for the error messages, which quote the value with its sign.
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+')
    digits.remove_prefix(1);
  // Catches both an empty value and a lone "+", which would otherwise pass the loop below and
  // count as 0.
  if (digits.empty())
    return std::unexpected(type_error(text, "u8"));
  unsigned value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9')
      return std::unexpected(type_error(text, "u8"));
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Checking after each digit keeps the sum from overflowing however long the input is: at most
    // 255 * 10 + 9 = 2559 is reached before the refusal. Leading zeros do no harm, so "007" is 7.
    if (value > kMaxNumber)
      return std::unexpected(type_error(text, "u8"));
  }
  return value;
}

// Fails in two ways: text that is no number up to 255 gives a type error, a number not below
// `count` gives a range error. With a count of 29, "256" is the first case and "255" the second.
// Callers cast the result to an enum and rely on it being below `count`.
Result<unsigned> parse_enum(std::string_view text, unsigned count) {
  auto value = parse_u8(text);
  if (!value)
    return value;
  if (*value >= count)
    return std::unexpected(range_error(*value, count));
  return value;
}

// The reader reports a reference as an event of its own that holds just the name, so the "&" and
// ";" are put back before unescape resolves it: "amp" becomes "&amp;amp;" in its written form and
// then a plain ampersand. `offset` is where the reference starts in the file, for the error.
Result<std::string> decode_reference(std::string_view name, size_t offset) {
  std::string raw = "&";
  raw += name;
  raw += ';';
  auto decoded = xml_tree::unescape(raw, offset);
  if (!decoded)
    return std::unexpected(decoded.error().to_error());
  return std::move(*decoded);
}

// Makes one forward pass over the text. Nothing rewinds reader_, so parse() is for a single call
// on each object.
class Parser {
public:
  explicit Parser(std::string_view text) : reader_(text) {}

  // No event is requested after the root's end tag, so what follows the root is not examined.
  Result<DocProject> parse() {
    auto root = find_root();
    if (!root)
      return std::unexpected(root.error());
    return read_root(*root);
  }

private:
  // Converts the reader's own error type to Error, so the methods that call this have one kind of
  // failure to pass on.
  Result<Event> next() {
    auto ev = reader_.next();
    if (!ev)
      return std::unexpected(ev.error().to_error());
    return *ev;
  }

  static Error end_of_input() { return Error("unexpected end of input"); }

  // Skips what may stand before the root; character data there is refused.
  Result<Event> find_root() {
    // Character data may arrive in several pieces, split by comments or references, so it is
    // gathered and judged only when the root or the end of input is reached.
    std::string stray;
    for (;;) {
      auto ev = next();
      if (!ev)
        return ev;
      switch (ev->kind) {
      case EventKind::Start:
      case EventKind::Empty:
        // White space before the root is fine. For "hello <Project/>" the trimmed "hello" is
        // quoted in the error.
        if (!trim(stray).empty())
          return std::unexpected(type_error(trim(stray), "struct DocProject"));
        // The event is handed on with its kind, Start or Empty, which tells read_root whether
        // there are children to read. The root's name is not compared with anything.
        return ev;
      case EventKind::Text: stray += ev->content; break;
      case EventKind::CData: stray += ev->content; break;
      case EventKind::GeneralRef: {
        auto c = decode_reference(ev->content, ev->start);
        if (!c)
          return std::unexpected(c.error());
        stray += *c;
        break;
      }
      case EventKind::Eof:
        // Stray text takes precedence over the missing root: "hello" alone is a type error, while
        // empty input or a lone comment is an unexpected end of input.
        if (!trim(stray).empty())
          return std::unexpected(type_error(trim(stray), "struct DocProject"));
        return std::unexpected(end_of_input());
      default: break; // declaration, comments, processing instructions, document type
      }
    }
  }

  // Skips an element whose start event was just read, with all its content.
  Result<void> skip(const Event &start) {
    // A self-closing element has no end tag of its own. Reading on to an end here would consume
    // the siblings that follow.
    if (start.kind == EventKind::Empty)
      return {};
    auto range = reader_.read_to_end();
    if (!range)
      return std::unexpected(range.error().to_error());
    return {};
  }

  // The trimmed character content of an element whose start event was just read.
  Result<std::string> read_text(const Event &start) {
    // An empty element is an empty string, not an error at this level. A text setting accepts
    // that, whereas parse_u8 and parse_bool refuse it.
    if (start.kind == EventKind::Empty)
      return std::string();
    // Collects every piece before trimming, so a comment or reference in the middle does not break
    // the value: "a &amp; <!-- note -->b" becomes "a & b". The trim at the end tag also removes
    // white space that came from CDATA or from a reference.
    std::string text;
    for (;;) {
      auto ev = next();
      if (!ev)
        return std::unexpected(ev.error());
      switch (ev->kind) {
      case EventKind::Text:
      case EventKind::CData: text += ev->content; break;
      case EventKind::GeneralRef: {
        auto c = decode_reference(ev->content, ev->start);
        if (!c)
          return std::unexpected(c.error());
        text += *c;
        break;
      }
      case EventKind::Start:
      case EventKind::Empty:
        // A child element has no place in a text value; the message calls such content a "map".
        return std::unexpected(Error(kestrine::record_errors::invalid_type("map", "a string")));
      // This end tag must belong to the element being read, since any nested start has already led
      // to an error.
      case EventKind::End: return std::string(trim(text));
      case EventKind::Eof: return std::unexpected(end_of_input());
      default: break;
      }
    }
  }

  // Reads the children of a list element (`Sources`, `Outputs`) whose start was just
  // read; `item` reads one child named `item_key`. Items must stand in one run.
  template <class ReadItem>
  Result<void> read_list(const Event &start, std::string_view item_key, std::string_view type_name,
                         ReadItem &&item) {
    size_t count = 0;
    // A self-closing list leaves `count` at 0 and so ends in the same missing-item error as a list
    // without items.
    if (start.kind == EventKind::Start) {
      // Stays true while items follow each other and is cleared by an element of another name.
      // Source, Foo, Source is therefore reported as a duplicate `Source`, whereas Source, Source,
      // Foo is accepted.
      bool in_run = false;
      bool seen_child = false;
      std::string text;
      for (;;) {
        auto ev = next();
        if (!ev)
          return std::unexpected(ev.error());
        bool done = false;
        switch (ev->kind) {
        case EventKind::Start:
        case EventKind::Empty:
          // Text ahead of the first child means that the list was written as a plain string. Once
          // a child has been seen, text between the children is ignored.
          if (!seen_child && !trim(text).empty())
            return std::unexpected(type_error(trim(text), type_name));
          seen_child = true;
          if (ev->name() == item_key) {
            if (count > 0 && !in_run)
              return std::unexpected(duplicate(item_key));
            in_run = true;
            ++count;
            // `item` has to consume its element through the end tag; otherwise that tag would be
            // taken for the end of the list.
            if (auto r = item(*ev); !r)
              return r;
          } else {
            in_run = false;
            if (auto r = skip(*ev); !r)
              return r;
          }
          break;
        case EventKind::Text:
        case EventKind::CData:
          if (!seen_child)
            text += ev->content;
          break;
        case EventKind::GeneralRef: {
          // Decoded even when the result is dropped, so that an invalid reference between items is
          // still an error.
          auto c = decode_reference(ev->content, ev->start);
          if (!c)
            return std::unexpected(c.error());
          if (!seen_child)
            text += *c;
          break;
        }
        // A break here leaves just the switch, so the flag carries the decision to the loop.
        case EventKind::End: done = true; break;
        case EventKind::Eof: return std::unexpected(end_of_input());
        default: break;
        }
        if (done)
          break;
      }
      // Covers a list with text and no child element. "A.dpr" directly inside Sources is a type
      // error rather than a missing `Source`.
      if (!seen_child && !trim(text).empty())
        return std::unexpected(type_error(trim(text), type_name));
    }
    if (count == 0)
      return std::unexpected(missing(item_key));
    return {};
  }

  // Appends the sources in file order. An empty Source element adds an empty string.
  Result<void> read_sources(const Event &start, Sources &out) {
    return read_list(start, "Source", "struct Sources", [&](const Event &ev) -> Result<void> {
      auto text = read_text(ev);
      if (!text)
        return std::unexpected(text.error());
      out.source.push_back(std::move(*text));
      return {};
    });
  }

  Result<void> read_outputs(const Event &start, Outputs &out) {
    return read_list(start, "Output", "struct Outputs", [&](const Event &ev) -> Result<void> {
      auto output = read_output(ev);
      if (!output)
        return std::unexpected(output.error());
      out.output.push_back(std::move(*output));
      return {};
    });
  }

  // Reads one output in three steps: the `Type` attribute picks a field table, the child elements
  // fill the slots of that table, and the slots become the matching variant. `Type` has to be the
  // first attribute, because the first key decides how the rest is read.
  Result<Output> read_output(const Event &start) {
    xml_tree::AttributeReader attrs(start.attributes_text(), start.attributes_offset());
    auto first = attrs.next();
    if (!first)
      return std::unexpected(first.error().to_error());
    if (!*first) {
      // No attribute: the first key is the first child element, if any.
      if (start.kind == EventKind::Start) {
        // Looks for a child element merely to name it in the error. An Output that holds Active
        // but has no attribute gives "unknown field `Active`, expected `@Type`"; without a child,
        // the missing `@Type` is reported below.
        for (;;) {
          auto ev = next();
          if (!ev)
            return std::unexpected(ev.error());
          if (ev->kind == EventKind::Start || ev->kind == EventKind::Empty)
            return std::unexpected(
                Error(kestrine::record_errors::unknown_field(excerpt_name(ev->name()), "`@Type`")));
          if (ev->kind == EventKind::End)
            break;
          if (ev->kind == EventKind::Eof)
            return std::unexpected(end_of_input());
        }
      }
      return std::unexpected(missing("@Type"));
    }
    // A `Type` that comes second does not help: with Kind="x" Type="HTML" the error names `@Kind`.
    if ((*first)->key != "Type") {
      std::string key = "@";
      key += (*first)->key;
      return std::unexpected(
          Error(kestrine::record_errors::unknown_field(excerpt_name(key), "`@Type`")));
    }
    // The value is unescaped but not trimmed, and the comparison is case-sensitive, so "chm" or "
    // HTML" matches no kind.
    auto type = xml_tree::unescape((*first)->raw_value, (*first)->offset);
    if (!type)
      return std::unexpected(type.error().to_error());
    std::optional<OutputKind> kind;
    for (size_t i = 0; i < kOutputTypes.size(); ++i)
      if (*type == kOutputTypes[i])
        kind = static_cast<OutputKind>(i);
    if (!kind)
      return std::unexpected(Error(kestrine::record_errors::unknown_field(
          excerpt_name(*type), "one of `HTML`, `CHM`, `MSHELP2`, `HelpAndManual`")));
    // The remaining attributes are no fields of any kind, but must be well-formed.
    for (;;) {
      auto attr = attrs.next();
      if (!attr)
        return std::unexpected(attr.error().to_error());
      if (!*attr)
        break;
      if (auto v = xml_tree::unescape((*attr)->raw_value, (*attr)->offset); !v)
        return std::unexpected(v.error().to_error());
    }

    // A view of one of the constant tables above, whose indexes are shared by `seen` and `texts`.
    std::span<const OutputField> fields;
    switch (*kind) {
    case OutputKind::Html: fields = kHtmlFields; break;
    case OutputKind::Chm:
    case OutputKind::HelpAndManual: fields = kFileFields; break;
    case OutputKind::MsHelp2: fields = kMsHelp2Fields; break;
    }
    bool active = false;
    // Slot 0 stays empty because Active is a boolean and goes to `active`.
    std::array<std::string, 4> texts;
    std::array<bool, 4> seen{};
    if (start.kind == EventKind::Start) {
      for (;;) {
        auto ev = next();
        if (!ev)
          return std::unexpected(ev.error());
        if (ev->kind == EventKind::End)
          break;
        if (ev->kind == EventKind::Eof)
          return std::unexpected(end_of_input());
        // The character is discarded, as text between fields carries no meaning here, but an
        // invalid reference must still fail.
        if (ev->kind == EventKind::GeneralRef) {
          if (auto c = decode_reference(ev->content, ev->start); !c)
            return std::unexpected(c.error());
          continue;
        }
        if (ev->kind != EventKind::Start && ev->kind != EventKind::Empty)
          continue;
        // The table size stands for "not found". Such an element is skipped with its content.
        size_t index = fields.size();
        for (size_t i = 0; i < fields.size(); ++i)
          if (ev->name() == fields[i].key)
            index = i;
        if (index == fields.size()) {
          if (auto r = skip(*ev); !r)
            return std::unexpected(r.error());
          continue;
        }
        // Tested before the value is read, so a repeated field is reported as a duplicate even
        // when its second value is malformed.
        if (seen[index])
          return std::unexpected(duplicate(fields[index].key));
        seen[index] = true;
        auto text = read_text(*ev);
        if (!text)
          return std::unexpected(text.error());
        if (fields[index].is_bool) {
          auto b = parse_bool(*text);
          if (!b)
            return std::unexpected(b.error());
          active = *b;
        } else {
          texts[index] = std::move(*text);
        }
      }
    }
    // Goes by table order, not file order: an empty HTML output reports `Active` before
    // `OutputDirectory`.
    for (size_t i = 0; i < fields.size(); ++i)
      if (!seen[i])
        return std::unexpected(missing(fields[i].key));

    // The indexes follow the field tables: 1 is the file or directory, and for MSHELP2 2 is
    // Namespace and 3 is TitleID.
    switch (*kind) {
    case OutputKind::Html: return HtmlOutput{active, std::move(texts[1])};
    case OutputKind::Chm: return ChmOutput{active, std::move(texts[1])};
    case OutputKind::MsHelp2:
      return MsHelp2Output{active, std::move(texts[1]), std::move(texts[2]), std::move(texts[3])};
    case OutputKind::HelpAndManual: return HelpAndManualOutput{active, std::move(texts[1])};
    }
    return HtmlOutput{};
  }

  // Reads the value of one element setting whose start event was just read.
  Result<void> read_setting(const Setting &setting, const Event &ev, DocProject &project) {
    // Lists are dispatched first because they read their own children; read_text would refuse the
    // first child element.
    switch (setting.kind) {
    case ValueKind::Sources: return read_sources(ev, project.sources);
    case ValueKind::Outputs: return read_outputs(ev, project.outputs);
    default: break;
    }
    auto text = read_text(ev);
    if (!text)
      return std::unexpected(text.error());
    switch (setting.kind) {
    case ValueKind::Attribute:
    case ValueKind::Text: project.*setting.text = std::move(*text); return {};
    case ValueKind::Bool: {
      auto b = parse_bool(*text);
      if (!b)
        return std::unexpected(b.error());
      project.*setting.flag = *b;
      return {};
    }
    case ValueKind::Theme:
      if (*text == "Legacy")
        project.theme = Theme::Legacy;
      else if (*text == "Learn")
        project.theme = Theme::Learn;
      else
        return std::unexpected(Error(
            kestrine::record_errors::unknown_variant(excerpt_name(*text), "`Legacy` or `Learn`")));
      return {};
    case ValueKind::FileNamePolicy: {
      // The count limits the number to declared values, which is what makes the cast below valid.
      // CompilerVersion and TargetPlatform follow the same pattern.
      auto n = parse_enum(*text, kFileNamePolicyCount);
      if (!n)
        return std::unexpected(n.error());
      project.file_name_policy = static_cast<FileNamePolicy>(*n);
      return {};
    }
    case ValueKind::CompilerVersion: {
      auto n = parse_enum(*text, kProjectCompilerVersionCount);
      if (!n)
        return std::unexpected(n.error());
      project.compiler_version = static_cast<ProjectCompilerVersion>(*n);
      return {};
    }
    case ValueKind::TargetPlatform: {
      auto n = parse_enum(*text, kTargetPlatformCount);
      if (!n)
        return std::unexpected(n.error());
      project.target_platform = static_cast<TargetPlatform>(*n);
      return {};
    }
    default: return {};
    }
  }

  // The pointer refers to the row inside kSettings itself, which `mark` in read_root needs to work
  // out an index. Null means an unknown key, and both callers then ignore the attribute or
  // element.
  const Setting *find_setting(std::string_view key) const {
    for (const Setting &s : kSettings)
      if (s.key == key)
        return &s;
    return nullptr;
  }

  // Fills a project that starts from the defaults of DocProject, so an absent optional setting
  // keeps its default. Attributes are handled before children, and required settings are checked
  // last, once everything has been seen.
  Result<DocProject> read_root(const Event &root) {
    DocProject project;
    std::array<bool, kSettings.size()> seen{};
    auto mark = [&](const Setting &s) -> Result<void> {
      // Pointer subtraction gives the row number, which holds only for a reference into kSettings;
      // a copied Setting would give a meaningless index.
      size_t index = static_cast<size_t>(&s - kSettings.data());
      if (seen[index])
        return std::unexpected(duplicate(s.key));
      seen[index] = true;
      return {};
    };

    xml_tree::AttributeReader attrs(root.attributes_text(), root.attributes_offset());
    for (;;) {
      auto attr = attrs.next();
      if (!attr)
        return std::unexpected(attr.error().to_error());
      if (!*attr)
        break;
      // Unescaped before the lookup, so a bad reference fails even in an attribute that is
      // otherwise ignored.
      auto value = xml_tree::unescape((*attr)->raw_value, (*attr)->offset);
      if (!value)
        return std::unexpected(value.error().to_error());
      // With the prefix, a root attribute Title="T" is looked up as "@Title", finds no row and
      // does not stand in for the Title element.
      std::string key = "@";
      key += (*attr)->key;
      const Setting *s = find_setting(key);
      if (!s)
        continue;
      if (auto r = mark(*s); !r)
        return std::unexpected(r.error());
      // Relies on each "@" row having its `text` member set. Unlike element text, the value is
      // stored untrimmed.
      project.*s->text = std::move(*value);
    }

    // A self-closing root goes straight to the check for required settings.
    if (root.kind == EventKind::Start) {
      for (;;) {
        auto ev = next();
        if (!ev)
          return std::unexpected(ev.error());
        if (ev->kind == EventKind::End)
          break;
        if (ev->kind == EventKind::Eof)
          return std::unexpected(end_of_input());
        if (ev->kind == EventKind::GeneralRef) {
          if (auto c = decode_reference(ev->content, ev->start); !c)
            return std::unexpected(c.error());
          continue;
        }
        if (ev->kind != EventKind::Start && ev->kind != EventKind::Empty)
          continue;
        const Setting *s = find_setting(ev->name());
        // An unknown element is skipped whole, nested content included, so files with additional
        // settings still load.
        if (!s || s->kind == ValueKind::Attribute) {
          if (auto r = skip(*ev); !r)
            return std::unexpected(r.error());
          continue;
        }
        // Marked before the value is read, so a second Title is refused before it could overwrite
        // the first.
        if (auto r = mark(*s); !r)
          return std::unexpected(r.error());
        if (auto r = read_setting(*s, *ev, project); !r)
          return std::unexpected(r.error());
      }
    }

    // The first gap in table order is reported, wherever the other settings stand in the file.
    for (size_t i = 0; i < kSettings.size(); ++i)
      if (kSettings[i].required && !seen[i])
        return std::unexpected(missing(kSettings[i].key));
    return project;
  }

  // Holds the position in the event stream that the read methods share.
  xml_tree::XmlReader reader_;
};

} // namespace

// The NUL check covers the whole text before parsing begins, so a NUL is reported with its place
// even inside a comment or an element that would be skipped.
Result<DocProject> parse_doc_project(std::string_view text) {
  if (auto clean = refuse_nul(text); !clean)
    return std::unexpected(clean.error());
  return Parser(text).parse();
}

} // namespace quillstone::manifest
