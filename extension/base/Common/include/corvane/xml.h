// XML documents the extension and the wizard read: project groups, projects and the
// editor's configuration, queried by XPath.
//
//   auto doc = LoadXmlDocument("/work/App/Group.groupproj");
//   doc->AddSelectionNamespace("m", kMSBuildNamespace);
//   doc->SelectNodeTexts("//m:Project/m:ItemGroup/m:Projects/@Include"); // {"A.dproj", ...}
//   XmlEscape("a<b & \"c\"")  -> "a&lt;b &amp; &quot;c&quot;"
//
// Documents come from local files only. A document type declaration is refused, so no DTD,
// external entity or network resource is ever loaded from an input.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane/exceptions.h"

struct _xmlDoc;

namespace corvane::xml {

/// A failure of the XML layer itself (an XPath expression it cannot evaluate).
class EMSXmlException : public Exception {
public:
  using Exception::Exception;
};

/// A document that could not be loaded; the message is the parser's reason.
class EMSXmlParseError : public EMSXmlException {
public:
  using EMSXmlException::EMSXmlException;
};

/// The namespace MSBuild project files (.groupproj, .dproj) declare.
inline constexpr std::string_view kMSBuildNamespace =
    "http://schemas.microsoft.com/developer/msbuild/2003";

/// "&" -> "&amp;" first, then "<", ">", '"' and "'" as "&lt;", "&gt;", "&quot;", "&apos;";
/// existing references are escaped again.
std::string XmlEscape(std::string_view text);

/// A parsed document with XPath selection. Not safe for use from two threads at once.
class TXmlDocument {
public:
  TXmlDocument();
  ~TXmlDocument();
  TXmlDocument(const TXmlDocument &) = delete;
  TXmlDocument &operator=(const TXmlDocument &) = delete;

  /// Replaces the content with the local file at `path`. `EMSXmlParseError` when the file
  /// cannot be read, is not well-formed ("line 3: ...") or declares a document type; the
  /// document is then empty.
  void Load(const std::string &path);

  /// Lets `prefix` stand for `uri` in the expressions below.
  void AddSelectionNamespace(std::string prefix, std::string uri);

  /// The text content of each node `xpath` selects, in document order (an attribute's
  /// value, an element's text with that of its descendants). None for an empty document.
  /// `EMSXmlException` for an expression that cannot be evaluated.
  std::vector<std::string> SelectNodeTexts(std::string_view xpath) const;
  /// The text of the first node `xpath` selects, none when it selects nothing.
  std::optional<std::string> SelectSingleNodeText(std::string_view xpath) const;

private:
  struct Free {
    void operator()(_xmlDoc *doc) const;
  };
  std::unique_ptr<_xmlDoc, Free> doc_;
  std::vector<std::pair<std::string, std::string>> namespaces_;
};

/// A new empty document.
std::unique_ptr<TXmlDocument> CreateXmlDocument();
/// `CreateXmlDocument`, then `Load` of `path`.
std::unique_ptr<TXmlDocument> LoadXmlDocument(const std::string &path);

} // namespace corvane::xml
