// The XSLT host: the program's two stylesheets compiled once and shared read-only by
// every thread, and a processor per job that runs one of them over an XML text.
//
//   auto engine = TransformEngine::create("/opt/quillstone");   // compiles both stylesheets
//   auto page = (*engine)->html_processor();
//   page->set_parameters({.header = "<b>Acme</b>", .mode = TransformMode::Page});
//   std::string html;
//   page->transform("<topic><title>TShape</title>...</topic>", html);  // appends the page
//
// Each transform makes its own libxslt transform context; the engine's lock is held only
// while contexts are created (several in one turn by `transform_all`). The configuration is parsed
// once per engine and read by every transform; each processor keeps one XML parser for its inputs.
// Inputs are parsed without network access, without DTD loading and without expanding entities;
// characters that XML forbids are replaced first. A stylesheet may read with document() only the
// configuration that ships with the program, and may write no file, make no folder and reach no
// network.
#pragma once

#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "support/error.h"
#include "quillstone/xslt/transform_options.h"

struct _xmlDoc;               // libxml2's document
struct _xsltTransformContext; // libxslt's transform context

namespace quillstone::transform {

/// The file name of the configuration below the installation root; the stylesheets
/// receive its path in `configurationXml` and read it with document().
inline constexpr std::string_view kConfigurationFileName = "Configurations.xml";
/// The namespace of the extension function `GenerateHyperlink`.
inline constexpr std::string_view kHyperlinkNamespace = "urn:Inkwarden";
/// The namespace of the program's own stylesheet helpers (`is-safe-url`).
inline constexpr std::string_view kPageNamespace = "urn:quillstone:page";

/// One stylesheet parameter: a text, a boolean, or absent (the stylesheet's default).
struct StylesheetParam {
  std::string name;
  std::variant<std::monostate, bool, std::string> value;
  friend bool operator==(const StylesheetParam &, const StylesheetParam &) = default;
};

/// The parameters a transform with `options` passes, in order: nine for a page, ten
/// (with `baseUri`) for the editor modes.
std::vector<StylesheetParam> stylesheet_parameters(std::string_view base_path,
                                                   const TransformOptions &options);

/// "Error 0x<CODE>: " + reason + source line + "\n" + marker, where the marker is
/// (column - 1) spaces and "^" for a column of 3 or more, else empty.
std::string parse_error_message(unsigned code, std::string_view reason,
                                std::string_view source_line, int column);

class TransformProcessor;

class TransformEngine : public std::enable_shared_from_this<TransformEngine> {
public:
  /// Compiles the program's own stylesheets; `base_path` is the installation root.
  static kestrine::Result<std::shared_ptr<TransformEngine>> create(std::string base_path);
  /// As `create` over the given texts (the configuration served for document()).
  static kestrine::Result<std::shared_ptr<TransformEngine>>
  from_texts(std::string base_path, std::string_view html_stylesheet,
             std::string_view xml_stylesheet, std::string_view configuration);
  ~TransformEngine();
  TransformEngine(const TransformEngine &) = delete;
  TransformEngine &operator=(const TransformEngine &) = delete;

  /// A processor of the page stylesheet; cheap, callable from any thread.
  kestrine::Result<TransformProcessor> html_processor();
  /// A processor of the stylesheet that turns editor XHTML into comment XML.
  kestrine::Result<TransformProcessor> xml_processor();

  const std::string &base_path() const { return base_path_; }
  /// `base_path` joined with "Configurations.xml".
  const std::string &configuration_path() const { return configuration_path_; }
  std::string_view configuration() const { return configuration_; }

  struct Stylesheet; ///< a compiled stylesheet (libxslt), read-only once built
  struct Document;   ///< a parsed document (libxml2), read-only once built

private:
  friend class TransformProcessor;
  TransformEngine() = default;

  std::string base_path_;
  std::string configuration_path_;
  std::string configuration_;
  std::unique_ptr<Stylesheet> html_;
  std::unique_ptr<Stylesheet> xml_;
  std::unique_ptr<Document>
      configuration_doc_;   ///< what document() reads; null if it does not parse
  std::mutex context_lock_; ///< held while transform contexts are created
};

/// One job's processor; belongs to one thread at a time. Keeps its engine alive.
class TransformProcessor {
public:
  ~TransformProcessor();
  TransformProcessor(TransformProcessor &&) noexcept;
  TransformProcessor &operator=(TransformProcessor &&) noexcept;

  /// Replaces the parameters and the hyperlink generator of the next transforms. Does
  /// not fail on this platform; the result type is kept for callers.
  kestrine::Result<void> set_parameters(const TransformOptions &options);
  /// Runs the stylesheet over the UTF-8 `xml` and appends its output to `out`. Fails with
  /// the parse error of the input, or "Failed to transform data" with what the stylesheet
  /// reported as cause; output already appended stays.
  kestrine::Result<void> transform(std::string_view xml, std::string &out);

  /// One transform of `transform_all`: its input, its parameters, where its output goes.
  struct Request {
    std::string_view xml;
    const TransformOptions *options; ///< not null
    std::string *out;                ///< not null; output is appended
  };
  /// As `set_parameters` then `transform` for each request in turn, one result each;
  /// their transform contexts are made in one turn of the engine's lock. The parameters
  /// of the last request stay set.
  std::vector<kestrine::Result<void>> transform_all(std::span<const Request> requests);

  std::span<const StylesheetParam> parameters() const { return params_; }
  /// Whether `GenerateHyperlink` is registered for the next transforms.
  bool has_hyperlink_generator() const { return generator_ != nullptr; }

private:
  friend class TransformEngine;
  struct Parser; ///< the XML parser of the inputs, made on first use
  TransformProcessor(std::shared_ptr<TransformEngine> engine,
                     const TransformEngine::Stylesheet *style);
  /// Parses `xml` into `doc` with this processor's parser.
  kestrine::Result<void> parse_input(std::string_view xml, _xmlDoc *&doc);
  /// Runs the stylesheet with `ctxt` (made for `doc`; null when that failed) and the set
  /// parameters, appends the output to `out`, and frees `ctxt` and `doc`.
  kestrine::Result<void> run(_xsltTransformContext *ctxt, _xmlDoc *doc, std::string &out);

  std::shared_ptr<TransformEngine> engine_;
  const TransformEngine::Stylesheet *style_;
  std::unique_ptr<Parser> parser_;
  std::vector<StylesheetParam> params_;
  std::shared_ptr<const HyperlinkGenerator> generator_;
};

/// Prepares the XML library for the calling thread; a no-op after the first call. The
/// engine calls it itself; threads may call it first as the Windows host's callers do.
kestrine::Result<void> com_initialize();

} // namespace quillstone::transform
