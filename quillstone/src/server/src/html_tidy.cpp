/*
 * Turns loose HTML into well-formed XHTML through the Tidy library, and swaps the summary inside
 * XML documentation text. An HtmlTidy owns one Tidy document and the buffer Tidy reports into.
 * create sets the options that hold for the object's whole life; each clean call then sets its own
 * options, empties the report, and parses, repairs and writes out in that order. replace_summary
 * works on plain text and shares no state with the Tidy object.
 */
#include "quillstone/server/html_tidy.h"

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include <utility>

#include "support/unicode.h"
#include "xml_tree/xml_reader.h"

namespace quillstone::server {

using kestrine::Error;
using kestrine::Result;

struct HtmlTidy::Buffer {
  TidyBuffer buffer;
};

namespace {

Error tidy_error(int status) { return Error::format("tidy error with code {}", status); }

void set(TidyDoc doc, const char *option, const char *value) {
  (void)tidyOptParseValue(doc, option, value);
}
// An unset flag changes nothing, so the document keeps the value it had: Tidy's default or one set
// by an earlier call.
void set(TidyDoc doc, const char *option, const std::optional<bool> &flag) {
  if (flag)
    set(doc, option, *flag ? "yes" : "no");
}

// Copies the bytes, so the result outlives tidyBufFree. bp is null while nothing has been written,
// which gives an empty text.
std::string buffer_text(const TidyBuffer &b) {
  return b.bp ? std::string(reinterpret_cast<const char *>(b.bp), b.size) : std::string();
}

} // namespace

Result<HtmlTidy> HtmlTidy::create() {
  HtmlTidy t;
  t.doc_ = tidyCreate();
  // Tidy keeps the address of this buffer. On the heap it stays put when the HtmlTidy is moved, as
  // only the pointer changes hands.
  t.errors_ = new Buffer{};
  tidyBufInit(&t.errors_->buffer);
  if (int rc = tidySetErrorBuffer(t.doc_, &t.errors_->buffer); rc < 0)
    return std::unexpected(tidy_error(rc));
  // XHTML is XML that keeps HTML's flow: plain XML output starts a new line before every
  // element, and a line break before an inline element puts a space into the text.
  set(t.doc_, "output-xhtml", "yes");
  set(t.doc_, "force-output", "yes");
  set(t.doc_, "char-encoding", "utf8");
  set(t.doc_, "output-bom", "no");
  set(t.doc_, "doctype", "omit");
  set(t.doc_, "add-xml-decl", "yes");
  set(t.doc_, "numeric-entities", "yes");
  set(t.doc_, "wrap", "0");
  // Tidy's own report of the document's structure is not wanted among the diagnostics.
  set(t.doc_, "show-info", "no");
  return t;
}

// The source is left with null pointers, so its destructor frees nothing that now belongs here.
HtmlTidy::HtmlTidy(HtmlTidy &&other) noexcept : doc_(other.doc_), errors_(other.errors_) {
  other.doc_ = nullptr;
  other.errors_ = nullptr;
}

HtmlTidy &HtmlTidy::operator=(HtmlTidy &&other) noexcept {
  if (this != &other) {
    release();
    doc_ = std::exchange(other.doc_, nullptr);
    errors_ = std::exchange(other.errors_, nullptr);
  }
  return *this;
}

HtmlTidy::~HtmlTidy() { release(); }

// Each pointer is nulled once freed, so a second call, or a call on a moved-from object, does
// nothing.
void HtmlTidy::release() {
  if (errors_) {
    tidyBufFree(&errors_->buffer);
    delete errors_;
    errors_ = nullptr;
  }
  if (doc_) {
    tidyRelease(doc_);
    doc_ = nullptr;
  }
}

std::string HtmlTidy::diagnostics() const {
  return errors_ ? buffer_text(errors_->buffer) : std::string();
}

// Needs an object that still owns its document: after a move errors_ is null, and it is
// dereferenced here.
Result<std::string> HtmlTidy::clean(const TidyCleanOptions &options, std::string_view html) {
  if (options.newline) {
    const char *value = *options.newline == TidyNewline::Lf     ? "lf"
                        : *options.newline == TidyNewline::CrLf ? "crlf"
                                                                : "cr";
    set(doc_, "newline", value);
  }
  set(doc_, "coerce-endtags", options.coerce_endtags);
  set(doc_, "drop-empty-paras", options.drop_empty_paras);
  set(doc_, "drop-empty-elements", options.drop_empty_elements);
  set(doc_, "enclose-text", options.enclose_text);
  set(doc_, "literal-attributes", options.literal_attributes);

  // The diagnostics of this document only.
  tidyBufClear(&errors_->buffer);
  const std::string text(html); // NUL-terminated for Tidy
  // Wraps the status around Tidy's own report as the cause, less its trailing line breaks. With an
  // empty report the status stands alone.
  auto failed = [&](int status) {
    std::string report = diagnostics();
    while (!report.empty() && (report.back() == '\n' || report.back() == '\r'))
      report.pop_back();
    Error e = tidy_error(status);
    return std::unexpected(report.empty() ? std::move(e)
                                          : std::move(e).caused_by(Error(std::move(report))));
  };
  // Tidy returns 1 for warnings and 2 for errors in the markup. Only a negative status fails here,
  // and force-output makes Tidy write a result even at 2.
  if (int rc = tidyParseString(doc_, text.c_str()); rc < 0)
    return failed(rc);
  if (int rc = tidyCleanAndRepair(doc_); rc < 0)
    return failed(rc);
  TidyBuffer out;
  tidyBufInit(&out);
  int rc = tidySaveBuffer(doc_, &out);
  // The text is copied and the buffer freed before rc is looked at, so the failing path does not
  // leak it.
  std::string cleaned = buffer_text(out);
  tidyBufFree(&out);
  if (rc < 0)
    return failed(rc);
  if (!kestrine::platform::is_valid_utf8(cleaned))
    return kestrine::fail("invalid utf-8 sequence in the output of tidy");
  return cleaned;
}

// Puts the new summary first, exactly as given, then copies the existing text event by event
// without its summary elements, at whatever depth they stand. A blank summary adds nothing, so the
// old one is simply removed.
Result<std::string> replace_summary(std::optional<std::string_view> existing,
                                    std::string_view summary) {
  std::string out;
  bool blank = summary.find_first_not_of(" \t\r\n") == std::string_view::npos;
  if (!blank)
    out.append(summary);
  if (!existing)
    return out;
  xml_tree::XmlReader reader(*existing);
  for (;;) {
    auto ev = reader.next();
    if (!ev)
      return std::unexpected(ev.error().to_error());
    if (ev->kind == xml_tree::EventKind::Eof)
      break;
    if (ev->kind == xml_tree::EventKind::Start && ev->name() == "summary") {
      auto skipped = reader.read_to_end();
      if (!skipped)
        return std::unexpected(skipped.error().to_error());
      continue;
    }
    if (ev->kind == xml_tree::EventKind::Empty && ev->name() == "summary")
      continue; // an empty summary is replaced like any other
    // start and end are offsets into the existing text, so what is kept is copied as written and
    // not serialized again.
    out.append(existing->substr(ev->start, ev->end - ev->start));
  }
  // The end of input can come while elements are still open; without this check the unclosed text
  // would be returned as a success.
  if (reader.depth() != 0)
    return kestrine::fail("Unexpected end of the documentation: an element is not closed");
  if (!kestrine::platform::is_valid_utf8(out))
    return kestrine::fail("invalid utf-8 sequence in the merged documentation");
  return out;
}

kestrine::xmldoc::FormatterOptions doc_comment_formatter_options() {
  kestrine::xmldoc::FormatterOptions o = kestrine::xmldoc::FormatterOptions::default_options();
  o.indent = kestrine::xmldoc::Indent::space(2);
  o.line_ending = kestrine::xmldoc::LineEnding::CrLf;
  o.max_line_length.reset();
  o.insert_final_newline = true;
  return o;
}

} // namespace quillstone::server
