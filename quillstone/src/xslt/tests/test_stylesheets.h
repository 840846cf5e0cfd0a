// Small stylesheets and a recording hyperlink generator for the host's tests.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "quillstone/xslt/transform_engine.h"

namespace quillstone::transform::xslt_test {

// Copies its input unchanged. Tests pass it where an engine needs a second stylesheet that plays
// no part in the check.
inline constexpr std::string_view kXmlIdentity =
    R"X(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="xml" omit-xml-declaration="yes"/>
  <xsl:template match="/"><xsl:copy-of select="."/></xsl:template>
</xsl:stylesheet>)X";

// Its label differs from the "on-disk" text that tests write to files, so the output tells which
// source was read.
inline constexpr std::string_view kConfiguration =
    R"X(<configuration><labels><label id="x">from-config</label></labels></configuration>)X";

/// A stylesheet whose only template has `body` as its content, text output.
inline std::string stylesheet(std::string_view body, std::string_view extra_namespaces = "") {
  // The namespaces fill the first placeholder and the body the second. Both are arguments, so
  // braces inside them are left alone, while a brace added to the format text itself must be
  // doubled.
  return fmt::format(
      R"X(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:ink="urn:Inkwarden" {}>
  <xsl:output method="text"/>
  <xsl:param name="configurationXml" select="''"/>
  <xsl:template match="/">{}</xsl:template>
</xsl:stylesheet>)X",
      extra_namespaces, body);
}

/// "[mode|cref|display|title]"; fails for the cref "fail".
class RecordingGenerator : public HyperlinkGenerator {
public:
  std::string debug_text() const override { return "RecordingGenerator"; }
  kestrine::Result<std::string> generate_hyperlink(std::string_view mode, std::string_view cref,
                                                   std::string_view display_name,
                                                   std::string_view title) const override {
    // Gives tests a way to make the generator itself return an error from inside a transform.
    if (cref == "fail")
      return kestrine::fail("no link for {}", cref);
    // The method only formats its arguments and keeps no state, so threads can share one instance.
    return fmt::format("[{}|{}|{}|{}]", mode, cref, display_name, title);
  }
};

// Uses `html` for the HTML processor, with the identity stylesheet and the small configuration for
// the rest. A failure is recorded with its whole error chain and gives null, so callers assert the
// pointer before using it.
inline std::shared_ptr<TransformEngine> engine_over(std::string_view html,
                                                    std::string base = "/opt/qs") {
  auto engine = TransformEngine::from_texts(std::move(base), html, kXmlIdentity, kConfiguration);
  EXPECT_TRUE(engine.has_value()) << (engine ? "" : engine.error().display_chain());
  return engine ? *engine : nullptr;
}

} // namespace quillstone::transform::xslt_test
