<?xml version="1.0" encoding="UTF-8"?>
<!--
  The documentation editor's page, as HTML Tidy cleaned it, back into documentation-
  comment XML: the xml stylesheet of the XSLT host.

  A whole page gives the element's comment: each section of the page (data-doc, see
  editor.xslt) becomes its element, in the order of data-order, so that the comment keeps
  the order it had; empty sections give nothing. A body marked summary="true" (one
  member's summary, or the summary alone) gives one summary element, or nothing when it
  is blank. HTML without sections gives its body's content.

  Inside a section: paragraphs (p, div) become para, code.inline (any code outside pre)
  c, pre code, a.seecref see cref (the title), a.seelangword see langword, other safe
  links see href, span.paramref and span.typeparamref their references (the name from
  data-name, the shown words as content where they differ from it), lists and
  definition tables list, div.note note, img img; b, i, u and br stay. Any other element
  gives its content; scripts and styles give nothing. Non-breaking spaces become spaces and
  zero-width spaces vanish.
-->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="xml" encoding="UTF-8" omit-xml-declaration="yes" indent="no"/>

  <xsl:variable name="nbsp" select="'&#160;'"/>
  <xsl:variable name="zwsp" select="'&#8203;'"/>

  <xsl:template match="/">
    <xsl:variable name="body" select="(//*[local-name() = 'body'])[1]"/>
    <xsl:choose>
      <xsl:when test="$body/@summary = 'true'">
        <xsl:variable name="holder" select="$body/*[contains(concat(' ', normalize-space(@class), ' '), ' memberSummary ')][1]"/>
        <xsl:choose>
          <xsl:when test="$holder">
            <xsl:call-template name="element">
              <xsl:with-param name="name" select="'summary'"/>
              <xsl:with-param name="from" select="$holder"/>
            </xsl:call-template>
          </xsl:when>
          <xsl:otherwise>
            <xsl:call-template name="element">
              <xsl:with-param name="name" select="'summary'"/>
              <xsl:with-param name="from" select="$body"/>
            </xsl:call-template>
          </xsl:otherwise>
        </xsl:choose>
      </xsl:when>
      <xsl:when test="//*[@data-doc]">
        <xsl:for-each select="//*[@data-doc][not(ancestor::*[@data-doc])]">
          <xsl:sort select="@data-order" data-type="number"/>
          <xsl:apply-templates select="." mode="section"/>
        </xsl:for-each>
      </xsl:when>
      <!-- HTML that is no editor page gives its content as it stands. -->
      <xsl:otherwise><xsl:apply-templates select="$body/node()" mode="content"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- Whether a part of the page holds nothing worth keeping. -->
  <xsl:template name="is-blank">
    <xsl:param name="node"/>
    <xsl:choose>
      <xsl:when test="$node//*[local-name() = 'img']">false</xsl:when>
      <xsl:when test="normalize-space(translate(string($node), concat($nbsp, $zwsp), ' ')) = ''">true</xsl:when>
      <xsl:otherwise>false</xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- An element of the comment from the content of `from`; nothing when it is blank. -->
  <xsl:template name="element">
    <xsl:param name="name"/>
    <xsl:param name="from" select="."/>
    <xsl:param name="attribute" select="''"/>
    <xsl:param name="value" select="''"/>
    <xsl:variable name="blank"><xsl:call-template name="is-blank"><xsl:with-param name="node" select="$from"/></xsl:call-template></xsl:variable>
    <xsl:if test="$blank = 'false'">
      <xsl:element name="{$name}">
        <xsl:if test="$attribute != ''"><xsl:attribute name="{$attribute}"><xsl:value-of select="$value"/></xsl:attribute></xsl:if>
        <xsl:apply-templates select="$from/node()" mode="content"/>
      </xsl:element>
    </xsl:if>
  </xsl:template>

  <xsl:template match="*" mode="section">
    <xsl:choose>
      <xsl:when test="@data-doc = 'param' or @data-doc = 'typeparam'">
        <xsl:call-template name="element">
          <xsl:with-param name="name" select="string(@data-doc)"/>
          <xsl:with-param name="attribute" select="'name'"/>
          <xsl:with-param name="value" select="string(@data-name)"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:when test="@data-doc = 'exception'">
        <xsl:variable name="cells" select=".//*[local-name() = 'td']"/>
        <xsl:variable name="link" select="$cells[1]//*[local-name() = 'a'][contains(concat(' ', normalize-space(@class), ' '), ' seecref ')][1]"/>
        <xsl:variable name="cref">
          <xsl:choose>
            <xsl:when test="$link"><xsl:value-of select="$link/@title"/></xsl:when>
            <xsl:otherwise><xsl:value-of select="normalize-space(translate(string($cells[1]), concat($nbsp, $zwsp), ' '))"/></xsl:otherwise>
          </xsl:choose>
        </xsl:variable>
        <xsl:if test="string($cref) != ''">
          <exception cref="{$cref}"><xsl:apply-templates select="$cells[2]/*[1]/node()" mode="content"/></exception>
        </xsl:if>
      </xsl:when>
      <xsl:when test="@data-doc = 'seealso'">
        <xsl:variable name="link" select=".//*[local-name() = 'a'][1]"/>
        <xsl:choose>
          <xsl:when test="$link">
            <xsl:for-each select="$link"><xsl:call-template name="link"><xsl:with-param name="tag" select="'seealso'"/></xsl:call-template></xsl:for-each>
          </xsl:when>
          <xsl:otherwise>
            <xsl:variable name="text" select="normalize-space(translate(string(.), concat($nbsp, $zwsp), ' '))"/>
            <xsl:if test="$text != ''"><seealso cref="{$text}"/></xsl:if>
          </xsl:otherwise>
        </xsl:choose>
      </xsl:when>
      <xsl:when test="@data-doc = 'extra'">
        <xsl:if test="string(@data-tag) != ''">
          <xsl:element name="{@data-tag}">
            <xsl:if test="@data-cref"><xsl:attribute name="cref"><xsl:value-of select="@data-cref"/></xsl:attribute></xsl:if>
            <xsl:if test="@data-name"><xsl:attribute name="name"><xsl:value-of select="@data-name"/></xsl:attribute></xsl:if>
            <xsl:apply-templates mode="content"/>
          </xsl:element>
        </xsl:if>
      </xsl:when>
      <xsl:when test="contains('|summary|remarks|returns|value|example|', concat('|', @data-doc, '|'))">
        <xsl:call-template name="element"><xsl:with-param name="name" select="string(@data-doc)"/></xsl:call-template>
      </xsl:when>
    </xsl:choose>
  </xsl:template>

  <!-- ================================================================= -->
  <!-- The content of a section.                                          -->
  <!-- ================================================================= -->

  <xsl:template match="text()" mode="content">
    <xsl:value-of select="translate(translate(., $nbsp, ' '), $zwsp, '')"/>
  </xsl:template>
  <xsl:template match="comment() | processing-instruction()" mode="content"/>
  <xsl:template match="*" mode="content"><xsl:apply-templates mode="content"/></xsl:template>
  <xsl:template mode="content" match="*[contains('|script|style|head|title|meta|link|iframe|object|embed|form|input|button|textarea|select|',
      concat('|', translate(local-name(), 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz'), '|'))]"/>

  <xsl:template mode="content" match="*[local-name() = 'p' or local-name() = 'div']">
    <xsl:choose>
      <xsl:when test="contains(concat(' ', normalize-space(@class), ' '), ' note ')">
        <note>
          <xsl:if test="string(@data-type) != ''"><xsl:attribute name="type"><xsl:value-of select="@data-type"/></xsl:attribute></xsl:if>
          <xsl:variable name="content" select="*[contains(concat(' ', normalize-space(@class), ' '), ' noteContent ')][1]"/>
          <xsl:choose>
            <xsl:when test="$content"><xsl:apply-templates select="$content/node()" mode="content"/></xsl:when>
            <xsl:otherwise><xsl:apply-templates select="node()[not(contains(concat(' ', normalize-space(@class), ' '), ' noteTitle '))]" mode="content"/></xsl:otherwise>
          </xsl:choose>
        </note>
      </xsl:when>
      <xsl:when test="contains(concat(' ', normalize-space(@class), ' '), ' noteTitle ')"/>
      <xsl:otherwise>
        <xsl:variable name="blank"><xsl:call-template name="is-blank"><xsl:with-param name="node" select="."/></xsl:call-template></xsl:variable>
        <xsl:if test="$blank = 'false' or .//*[local-name() = 'br']">
          <para><xsl:apply-templates mode="content"/></para>
        </xsl:if>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template mode="content" match="*[local-name() = 'b' or local-name() = 'strong']"><b><xsl:apply-templates mode="content"/></b></xsl:template>
  <xsl:template mode="content" match="*[local-name() = 'i' or local-name() = 'em']"><i><xsl:apply-templates mode="content"/></i></xsl:template>
  <xsl:template mode="content" match="*[local-name() = 'u']"><u><xsl:apply-templates mode="content"/></u></xsl:template>
  <xsl:template mode="content" match="*[local-name() = 'br']"><br/></xsl:template>
  <xsl:template mode="content" match="*[local-name() = 'code' or local-name() = 'tt']">
    <c><xsl:value-of select="translate(translate(., $nbsp, ' '), $zwsp, '')"/></c>
  </xsl:template>
  <!-- The text of a code block is the code, line breaks and spaces as they stand. -->
  <xsl:template mode="content" match="*[local-name() = 'pre']">
    <code>
      <xsl:if test="string(@data-lang) != ''"><xsl:attribute name="lang"><xsl:value-of select="@data-lang"/></xsl:attribute></xsl:if>
      <xsl:value-of select="translate(translate(., $nbsp, ' '), $zwsp, '')"/>
    </code>
  </xsl:template>
  <xsl:template mode="content" match="*[local-name() = 'span'][contains(concat(' ', normalize-space(@class), ' '), ' paramref ')]">
    <xsl:call-template name="reference"><xsl:with-param name="tag" select="'paramref'"/></xsl:call-template>
  </xsl:template>
  <xsl:template mode="content" match="*[local-name() = 'span'][contains(concat(' ', normalize-space(@class), ' '), ' typeparamref ')]">
    <xsl:call-template name="reference"><xsl:with-param name="tag" select="'typeparamref'"/></xsl:call-template>
  </xsl:template>
  <!-- A parameter reference: its name from data-name (the shown text without one); the
       shown words are its content where they differ from the name. -->
  <xsl:template name="reference">
    <xsl:param name="tag"/>
    <xsl:variable name="text" select="normalize-space(translate(., concat($nbsp, $zwsp), ' '))"/>
    <xsl:variable name="name">
      <xsl:choose>
        <xsl:when test="normalize-space(@data-name) != ''"><xsl:value-of select="normalize-space(@data-name)"/></xsl:when>
        <xsl:otherwise><xsl:value-of select="$text"/></xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:element name="{$tag}">
      <xsl:attribute name="name"><xsl:value-of select="$name"/></xsl:attribute>
      <xsl:if test="$text != '' and $text != $name"><xsl:apply-templates mode="content"/></xsl:if>
    </xsl:element>
  </xsl:template>

  <xsl:template mode="content" match="*[local-name() = 'img']">
    <xsl:choose>
      <xsl:when test="string(@src) != ''">
        <img src="{@src}">
          <xsl:for-each select="@alt | @title | @width | @height">
            <xsl:attribute name="{local-name()}"><xsl:value-of select="."/></xsl:attribute>
          </xsl:for-each>
        </img>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="@alt"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template mode="content" match="*[local-name() = 'a']">
    <xsl:call-template name="link"><xsl:with-param name="tag" select="'see'"/></xsl:call-template>
  </xsl:template>

  <!-- The display text of a cref as the page shows it (editor.xslt's cref-display). -->
  <xsl:template name="cref-display">
    <xsl:param name="cref"/>
    <xsl:variable name="body">
      <xsl:choose>
        <xsl:when test="contains($cref, ':')"><xsl:value-of select="substring-after($cref, ':')"/></xsl:when>
        <xsl:otherwise><xsl:value-of select="$cref"/></xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:value-of select="translate($body, '|{}', '.&lt;&gt;')"/>
  </xsl:template>

  <!-- A link as see or seealso: to a code element, a keyword or an address; the text is
       kept only where it differs from what the reference shows by itself. -->
  <xsl:template name="link">
    <xsl:param name="tag"/>
    <xsl:variable name="class" select="concat(' ', normalize-space(@class), ' ')"/>
    <xsl:variable name="text" select="normalize-space(translate(string(.), concat($nbsp, $zwsp), ' '))"/>
    <xsl:choose>
      <xsl:when test="contains($class, ' seecref ')">
        <xsl:variable name="shown"><xsl:call-template name="cref-display"><xsl:with-param name="cref" select="string(@title)"/></xsl:call-template></xsl:variable>
        <xsl:element name="{$tag}">
          <xsl:attribute name="cref"><xsl:value-of select="@title"/></xsl:attribute>
          <xsl:if test="$text != '' and $text != normalize-space($shown)"><xsl:value-of select="$text"/></xsl:if>
        </xsl:element>
      </xsl:when>
      <xsl:when test="contains($class, ' seelangword ')">
        <xsl:element name="{$tag}">
          <xsl:attribute name="langword">
            <xsl:choose>
              <xsl:when test="string(@title) != ''"><xsl:value-of select="@title"/></xsl:when>
              <xsl:otherwise><xsl:value-of select="$text"/></xsl:otherwise>
            </xsl:choose>
          </xsl:attribute>
        </xsl:element>
      </xsl:when>
      <xsl:when test="string(@href) != '' and string(@href) != '#'
          and not(starts-with(translate(normalize-space(@href), 'JAVSCRIPT', 'javscript'), 'javascript:'))">
        <xsl:element name="{$tag}">
          <xsl:attribute name="href"><xsl:value-of select="@href"/></xsl:attribute>
          <xsl:if test="$text != '' and $text != normalize-space(@href)"><xsl:apply-templates mode="content"/></xsl:if>
        </xsl:element>
      </xsl:when>
      <xsl:otherwise><xsl:apply-templates mode="content"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- Lists: bulleted and numbered lists, definition tables. -->
  <xsl:template mode="content" match="*[local-name() = 'ul' or local-name() = 'ol']">
    <list>
      <xsl:attribute name="type">
        <xsl:choose>
          <xsl:when test="string(@data-list) != ''"><xsl:value-of select="@data-list"/></xsl:when>
          <xsl:when test="local-name() = 'ol'">number</xsl:when>
          <xsl:otherwise>bullet</xsl:otherwise>
        </xsl:choose>
      </xsl:attribute>
      <xsl:for-each select="*[local-name() = 'li']">
        <xsl:variable name="tag">
          <xsl:choose>
            <xsl:when test="contains(concat(' ', normalize-space(@class), ' '), ' listheader ')">listheader</xsl:when>
            <xsl:otherwise>item</xsl:otherwise>
          </xsl:choose>
        </xsl:variable>
        <xsl:element name="{$tag}">
          <xsl:variable name="term" select="*[contains(concat(' ', normalize-space(@class), ' '), ' term ')][1]"/>
          <xsl:variable name="description" select="*[contains(concat(' ', normalize-space(@class), ' '), ' description ')][1]"/>
          <xsl:choose>
            <xsl:when test="$term or $description">
              <xsl:if test="$term"><term><xsl:apply-templates select="$term/node()" mode="content"/></term></xsl:if>
              <xsl:if test="$description"><description><xsl:apply-templates select="$description/node()" mode="content"/></description></xsl:if>
            </xsl:when>
            <xsl:otherwise><xsl:apply-templates mode="content"/></xsl:otherwise>
          </xsl:choose>
        </xsl:element>
      </xsl:for-each>
    </list>
  </xsl:template>

  <xsl:template mode="content" match="*[local-name() = 'table']">
    <list type="table">
      <xsl:for-each select=".//*[local-name() = 'tr']">
        <xsl:variable name="cells" select="*[local-name() = 'td' or local-name() = 'th']"/>
        <xsl:variable name="tag">
          <xsl:choose>
            <xsl:when test="contains(concat(' ', normalize-space(@class), ' '), ' listheader ') or *[local-name() = 'th']">listheader</xsl:when>
            <xsl:otherwise>item</xsl:otherwise>
          </xsl:choose>
        </xsl:variable>
        <xsl:element name="{$tag}">
          <term><xsl:apply-templates select="$cells[1]/node()" mode="content"/></term>
          <description><xsl:apply-templates select="$cells[2]/node()" mode="content"/></description>
        </xsl:element>
      </xsl:for-each>
    </list>
  </xsl:template>

</xsl:stylesheet>
