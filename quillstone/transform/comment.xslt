<?xml version="1.0" encoding="UTF-8"?>
<!--
  The documentation editor's XHTML back into documentation-comment XML: paragraphs
  become para, inline code c, code blocks code, links to elements see; other markup
  gives its text. Nothing of the page's scripts or styles survives.
-->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:h="http://www.w3.org/1999/xhtml" exclude-result-prefixes="h">
  <xsl:output method="xml" encoding="UTF-8" omit-xml-declaration="yes" indent="no"/>

  <xsl:template match="/">
    <xsl:apply-templates select="//*[local-name()='body'][1]/node() | /*[local-name()!='html']"/>
  </xsl:template>

  <xsl:template match="*[local-name()='p']"><para><xsl:apply-templates/></para></xsl:template>
  <xsl:template match="*[local-name()='b' or local-name()='strong']"><b><xsl:apply-templates/></b></xsl:template>
  <xsl:template match="*[local-name()='i' or local-name()='em']"><i><xsl:apply-templates/></i></xsl:template>
  <xsl:template match="*[local-name()='code']"><c><xsl:apply-templates/></c></xsl:template>
  <xsl:template match="*[local-name()='pre']"><code><xsl:value-of select="."/></code></xsl:template>
  <xsl:template match="*[local-name()='br']"><br/></xsl:template>
  <xsl:template match="*[local-name()='a'][@data-cref]"><see cref="{@data-cref}"/></xsl:template>
  <xsl:template match="*[local-name()='script' or local-name()='style']"/>
  <xsl:template match="*"><xsl:apply-templates/></xsl:template>
  <xsl:template match="comment()|processing-instruction()"/>
</xsl:stylesheet>
