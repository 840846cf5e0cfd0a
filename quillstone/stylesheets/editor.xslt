<?xml version="1.0" encoding="UTF-8"?>
<!--
  The documentation editor's page: the "editor" modes of the page stylesheet, included by
  page.xslt and used when isDocEditor is true. One topic in, one page out, in preview,
  design or editable design mode.

  The page is the contract with the IDE extension's inspector and with comment.xslt,
  which turns the page that the editor sends back into the comment again:

  - every section of the element's comment is one element with a data-doc attribute
    ("summary", "remarks", "param", "typeparam", "returns", "value", "example",
    "exception", "seealso", "extra") and data-order, its place among the comment's
    elements, so that a save writes them back in their old order; sections the comment
    lacks are offered empty in design mode, ordered after the others;
  - the summary is the element with id "summaryContent"; a member's summary is a
    div.memberSummary with the member's documentation ID in data-id;
  - links to code elements are a.seecref (title: the cref as written), keywords
    a.seelangword (title: the keyword), addresses a.seehref; parameter references
    span.paramref and span.typeparamref (the name in data-name; the words shown are the
    reference's own, else its name); inline code code.inline; code blocks
    pre.codeSnippetCode; notes div.note[data-type] with div.noteContent; the See Also and
    Exceptions lists tables with the ids "seealso" and "exceptions";
  - only the editable design mode has contenteditable regions;
  - the page script offers what the extension calls: notifyModified(), insertCode(),
    insertDefinitionTable(), insertNote(type, title, iconUri), checkSpareTableRow(),
    and the save hook qsSaveHtml(), the page as the save request carries it. It tells
    window.external of edits (MarkAsModified, NotifyMemberModified) and of followed
    links (Navigate, NavigateLangWord).

  Comment markup reaches the page only through the allow-list of the "edoc" mode: known
  documentation tags become the markup above, a short list of HTML elements is kept
  without attributes, addresses and image sources only when safe, script-like elements
  vanish with their content, and any other element gives only its text.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:ink="urn:Inkwarden"
    xmlns:qs="urn:quillstone:page"
    exclude-result-prefixes="ink qs">

  <xsl:variable name="edEditable" select="$isDocEditor and $contentEditable and $editorMode = 'design'"/>
  <xsl:variable name="edDesign" select="$editorMode = 'design'"/>

  <!-- contenteditable on an editable region, only in editable design mode. -->
  <xsl:template name="ed-editable">
    <xsl:if test="$edEditable"><xsl:attribute name="contenteditable">true</xsl:attribute></xsl:if>
  </xsl:template>

  <xsl:template match="topic" mode="editor">
    <xsl:variable name="doc" select="doc"/>
    <xsl:text disable-output-escaping="yes">&lt;!DOCTYPE html&gt;&#10;</xsl:text>
    <html lang="en">
      <head>
        <meta http-equiv="Content-Type" content="text/html; charset=UTF-8"/>
        <meta http-equiv="X-UA-Compatible" content="IE=edge"/>
        <meta name="generator" content="Quillstone"/>
        <title><xsl:value-of select="normalize-space(title)"/></title>
        <xsl:if test="$baseUri != ''"><base href="{$baseUri}"/></xsl:if>
        <style>
body{margin:0;font:13px/1.4 Segoe UI,Arial,sans-serif;color:#1e1e1e;background:#fff}
.qs-content{padding:6px 12px 12px}
h1{font-size:17px;margin:2px 0}
h2{font-size:14px;margin:12px 0 3px;padding-bottom:1px;border-bottom:1px solid #d6d6d6}
p{margin:2px 0}
.qs-kind,.qs-meta{color:#555;font-size:12px}
pre{background:#f4f4f4;border:1px solid #e0e0e0;padding:4px 6px;margin:4px 0;overflow:auto;font:12px Consolas,Menlo,monospace}
code{font:12px Consolas,Menlo,monospace}
table{border-collapse:collapse;margin:3px 0}
th,td{border:1px solid #d6d6d6;padding:2px 6px;text-align:left;vertical-align:top}
th{background:#f0f0f0}
a{color:#0b5ea8;text-decoration:none}
.paramref,.typeparamref{font-style:italic}
.qs-section{min-height:1.2em}
.qs-design [contenteditable]{outline:1px dashed #c8d0d8;outline-offset:1px}
.qs-design [contenteditable]:focus{outline:1px solid #5b9bd5}
.qs-design .qs-empty:empty:before{content:attr(data-placeholder);color:#aaa}
.note{border-left:3px solid #c0c8d0;background:#f6f8fa;padding:3px 8px;margin:4px 0}
.noteTitle{font-weight:bold}
.qs-flag{color:#777;font-size:11px}
.qs-extra-name{color:#777;font-size:11px}
.compact .qs-summary-col{display:none}
        </style>
        <script type="text/javascript"><xsl:call-template name="ed-script"/></script>
      </head>
      <body>
        <xsl:attribute name="class">
          <xsl:text>qs-topic</xsl:text>
          <xsl:if test="$compact"> compact</xsl:if>
          <xsl:text> qs-editor qs-</xsl:text><xsl:value-of select="$editorMode"/>
        </xsl:attribute>
        <div class="qs-content" id="qsContent">
          <xsl:if test="api/@id"><xsl:attribute name="data-id"><xsl:value-of select="api/@id"/></xsl:attribute></xsl:if>
          <xsl:if test="api/@type"><div class="qs-kind"><xsl:value-of select="api/@type"/></div></xsl:if>
          <h1><xsl:apply-templates select="title/node()" mode="title"/></h1>
          <xsl:apply-templates select="container"/>
          <xsl:call-template name="ed-summary"/>
          <xsl:apply-templates select="api" mode="editor"/>
          <xsl:call-template name="ed-sections">
            <xsl:with-param name="name" select="'remarks'"/>
            <xsl:with-param name="label" select="'Remarks'"/>
            <xsl:with-param name="offer" select="true()"/>
          </xsl:call-template>
          <xsl:call-template name="ed-exceptions"/>
          <xsl:call-template name="ed-sections">
            <xsl:with-param name="name" select="'example'"/>
            <xsl:with-param name="label-id" select="'examples'"/>
            <xsl:with-param name="label" select="'Examples'"/>
          </xsl:call-template>
          <xsl:apply-templates select="groups/group[member]" mode="editor"/>
          <xsl:call-template name="ed-see-also"/>
          <xsl:call-template name="ed-extras"/>
        </div>
      </body>
    </html>
  </xsl:template>

  <!-- The place of a comment element among the comment's elements. -->
  <xsl:template name="ed-order">
    <xsl:attribute name="data-order"><xsl:value-of select="count(preceding-sibling::*) + 1"/></xsl:attribute>
  </xsl:template>

  <xsl:template name="ed-summary">
    <xsl:variable name="summary" select="doc/summary[1]"/>
    <!-- Documentation of plain text, without any element around it, is the summary. -->
    <xsl:variable name="plain" select="doc[not(*) and normalize-space(.) != '']"/>
    <div id="summaryContent" class="qs-section qs-summary qs-empty" data-doc="summary" data-placeholder="Summary">
      <xsl:choose>
        <xsl:when test="$summary">
          <xsl:for-each select="$summary"><xsl:call-template name="ed-order"/></xsl:for-each>
        </xsl:when>
        <xsl:otherwise><xsl:attribute name="data-order">1</xsl:attribute></xsl:otherwise>
      </xsl:choose>
      <xsl:call-template name="ed-editable"/>
      <xsl:apply-templates select="$summary/node() | $plain/node()" mode="edoc"/>
    </div>
    <!-- Further summary elements are kept as extra sections. -->
  </xsl:template>

  <!-- Every comment element of one name as its own section; in design mode an empty one
       when the comment has none and `offer` is set. -->
  <xsl:template name="ed-sections">
    <xsl:param name="name"/>
    <xsl:param name="label-id" select="$name"/>
    <xsl:param name="label"/>
    <xsl:param name="offer" select="false()"/>
    <xsl:variable name="items" select="/topic/doc/*[local-name() = $name]"/>
    <xsl:if test="$items or ($offer and $edDesign)">
      <h2><xsl:call-template name="label"><xsl:with-param name="id" select="$label-id"/><xsl:with-param name="default" select="$label"/></xsl:call-template></h2>
      <xsl:for-each select="$items">
        <div class="qs-section qs-{$name}" data-doc="{$name}">
          <xsl:call-template name="ed-order"/>
          <xsl:call-template name="ed-editable"/>
          <xsl:apply-templates mode="edoc"/>
        </div>
      </xsl:for-each>
      <xsl:if test="not($items)">
        <div class="qs-section qs-{$name} qs-empty" data-doc="{$name}" data-order="1001" data-placeholder="{$label}">
          <xsl:call-template name="ed-editable"/>
        </div>
      </xsl:if>
    </xsl:if>
  </xsl:template>

  <!-- Declaration, type parameters, parameters, result and value. -->
  <xsl:template match="api" mode="editor">
    <xsl:variable name="doc" select="/topic/doc"/>
    <xsl:if test="$showSyntaxDefinition and normalize-space(prototype) != ''">
      <h2><xsl:call-template name="label"><xsl:with-param name="id" select="'syntax'"/><xsl:with-param name="default" select="'Syntax'"/></xsl:call-template></h2>
      <pre class="qs-syntax"><xsl:value-of select="prototype"/></pre>
    </xsl:if>
    <xsl:call-template name="ed-named">
      <xsl:with-param name="tag" select="'typeparam'"/>
      <xsl:with-param name="declared" select="typeParameters/typeParameter"/>
      <xsl:with-param name="label-id" select="'typeParameters'"/>
      <xsl:with-param name="label" select="'Type Parameters'"/>
    </xsl:call-template>
    <xsl:call-template name="ed-named">
      <xsl:with-param name="tag" select="'param'"/>
      <xsl:with-param name="declared" select="parameters/parameter"/>
      <xsl:with-param name="label-id" select="'parameters'"/>
      <xsl:with-param name="label" select="'Parameters'"/>
    </xsl:call-template>
    <xsl:if test="returns/type or $doc/returns">
      <h2><xsl:call-template name="label"><xsl:with-param name="id" select="'returns'"/><xsl:with-param name="default" select="'Return Value'"/></xsl:call-template></h2>
      <xsl:if test="returns/type"><div class="qs-meta"><xsl:apply-templates select="returns/type/node()" mode="type"/></div></xsl:if>
      <xsl:call-template name="ed-one">
        <xsl:with-param name="name" select="'returns'"/>
        <xsl:with-param name="label" select="'Return Value'"/>
      </xsl:call-template>
    </xsl:if>
    <xsl:if test="value/type or $doc/value">
      <h2><xsl:call-template name="label"><xsl:with-param name="id" select="'value'"/><xsl:with-param name="default" select="'Property Value'"/></xsl:call-template></h2>
      <xsl:if test="value/type"><div class="qs-meta"><xsl:apply-templates select="value/type/node()" mode="type"/></div></xsl:if>
      <xsl:call-template name="ed-one">
        <xsl:with-param name="name" select="'value'"/>
        <xsl:with-param name="label" select="'Property Value'"/>
      </xsl:call-template>
    </xsl:if>
    <xsl:if test="ancestor | derivedType">
      <h2><xsl:call-template name="label"><xsl:with-param name="id" select="'hierarchy'"/><xsl:with-param name="default" select="'Inheritance Hierarchy'"/></xsl:call-template></h2>
      <ul class="qs-hierarchy">
        <xsl:choose>
          <xsl:when test="ancestor"><xsl:apply-templates select="ancestor" mode="hierarchy"/></xsl:when>
          <xsl:otherwise><xsl:call-template name="hierarchy-self"/></xsl:otherwise>
        </xsl:choose>
      </ul>
    </xsl:if>
    <xsl:call-template name="relation-list">
      <xsl:with-param name="items" select="implements"/>
      <xsl:with-param name="id" select="'implements'"/>
      <xsl:with-param name="default" select="'Implements'"/>
    </xsl:call-template>
    <xsl:call-template name="relation-list">
      <xsl:with-param name="items" select="overrides"/>
      <xsl:with-param name="id" select="'overrides'"/>
      <xsl:with-param name="default" select="'Overrides'"/>
    </xsl:call-template>
  </xsl:template>

  <!-- The one returns or value section, or an empty one to fill in design mode. -->
  <xsl:template name="ed-one">
    <xsl:param name="name"/>
    <xsl:param name="label"/>
    <xsl:variable name="items" select="/topic/doc/*[local-name() = $name]"/>
    <xsl:for-each select="$items">
      <div class="qs-section qs-{$name}" data-doc="{$name}">
        <xsl:call-template name="ed-order"/>
        <xsl:call-template name="ed-editable"/>
        <xsl:apply-templates mode="edoc"/>
      </div>
    </xsl:for-each>
    <xsl:if test="not($items) and $edDesign">
      <div class="qs-section qs-{$name} qs-empty" data-doc="{$name}" data-order="1002" data-placeholder="{$label}">
        <xsl:call-template name="ed-editable"/>
      </div>
    </xsl:if>
  </xsl:template>

  <!-- Parameters or type parameters: one row per declared one, then the documented ones
       that the declaration does not name. -->
  <xsl:template name="ed-named">
    <xsl:param name="tag"/>
    <xsl:param name="declared"/>
    <xsl:param name="label-id"/>
    <xsl:param name="label"/>
    <xsl:variable name="documented" select="/topic/doc/*[local-name() = $tag]"/>
    <xsl:if test="$declared or $documented">
      <h2><xsl:call-template name="label"><xsl:with-param name="id" select="$label-id"/><xsl:with-param name="default" select="$label"/></xsl:call-template></h2>
      <table class="qs-{$tag}s">
        <xsl:for-each select="$declared">
          <xsl:variable name="name" select="string(@name)"/>
          <xsl:variable name="doc" select="$documented[@name = $name][1]"/>
          <tr>
            <td class="qs-param-name">
              <xsl:value-of select="$name"/>
              <xsl:if test="type">
                <xsl:text>: </xsl:text>
                <xsl:apply-templates select="type/node()" mode="type"/>
              </xsl:if>
            </td>
            <td>
              <xsl:choose>
                <xsl:when test="$doc">
                  <xsl:for-each select="$doc">
                    <div class="qs-section" data-doc="{$tag}" data-name="{$name}">
                      <xsl:call-template name="ed-order"/>
                      <xsl:call-template name="ed-editable"/>
                      <xsl:apply-templates mode="edoc"/>
                    </div>
                  </xsl:for-each>
                </xsl:when>
                <xsl:when test="$edDesign">
                  <div class="qs-section qs-empty" data-doc="{$tag}" data-name="{$name}" data-order="{1100 + position()}" data-placeholder="Description">
                    <xsl:call-template name="ed-editable"/>
                  </div>
                </xsl:when>
              </xsl:choose>
            </td>
          </tr>
        </xsl:for-each>
        <xsl:for-each select="$documented">
          <xsl:variable name="name" select="string(@name)"/>
          <xsl:if test="not($declared[@name = $name]) or count(. | $documented[@name = $name][1]) != 1">
            <tr>
              <td class="qs-param-name"><xsl:value-of select="$name"/></td>
              <td>
                <div class="qs-section" data-doc="{$tag}" data-name="{$name}">
                  <xsl:call-template name="ed-order"/>
                  <xsl:call-template name="ed-editable"/>
                  <xsl:apply-templates mode="edoc"/>
                </div>
              </td>
            </tr>
          </xsl:if>
        </xsl:for-each>
      </table>
    </xsl:if>
  </xsl:template>

  <xsl:template name="ed-exceptions">
    <xsl:if test="doc/exception">
      <h2><xsl:call-template name="label"><xsl:with-param name="id" select="'exceptions'"/><xsl:with-param name="default" select="'Exceptions'"/></xsl:call-template></h2>
      <table id="exceptions">
        <xsl:for-each select="doc/exception">
          <xsl:variable name="cref">
            <xsl:choose>
              <xsl:when test="@data-cref"><xsl:value-of select="@data-cref"/></xsl:when>
              <xsl:otherwise><xsl:value-of select="@cref"/></xsl:otherwise>
            </xsl:choose>
          </xsl:variable>
          <tr data-doc="exception">
            <xsl:call-template name="ed-order"/>
            <td>
              <div class="exception">
                <xsl:call-template name="ed-editable"/>
                <xsl:call-template name="ed-cref-link"><xsl:with-param name="cref" select="string($cref)"/></xsl:call-template>
              </div>
            </td>
            <td>
              <div class="qs-exception-text">
                <xsl:call-template name="ed-editable"/>
                <xsl:apply-templates mode="edoc"/>
              </div>
            </td>
          </tr>
        </xsl:for-each>
      </table>
    </xsl:if>
  </xsl:template>

  <xsl:template name="ed-see-also">
    <xsl:if test="doc/seealso or $edDesign">
      <h2><xsl:call-template name="label"><xsl:with-param name="id" select="'seeAlso'"/><xsl:with-param name="default" select="'See Also'"/></xsl:call-template></h2>
      <table id="seealso">
        <xsl:for-each select="doc/seealso">
          <tr data-doc="seealso">
            <xsl:call-template name="ed-order"/>
            <td>
              <div class="seealso">
                <xsl:call-template name="ed-editable"/>
                <xsl:apply-templates select="." mode="edoc"/>
              </div>
            </td>
          </tr>
        </xsl:for-each>
        <xsl:if test="$edDesign">
          <tr data-doc="seealso" data-order="1900" class="qs-spare">
            <td><div class="seealso"><xsl:call-template name="ed-editable"/></div></td>
          </tr>
        </xsl:if>
      </table>
    </xsl:if>
  </xsl:template>

  <!-- Comment elements the page has no section for keep their place and their text. -->
  <xsl:template name="ed-extras">
    <xsl:variable name="extras" select="doc/*[not(contains('|summary|remarks|param|typeparam|returns|value|example|exception|seealso|', concat('|', local-name(), '|')))] | doc/summary[position() > 1]"/>
    <xsl:if test="$extras">
      <h2>Other</h2>
      <xsl:for-each select="$extras">
        <div class="qs-extra-name"><xsl:value-of select="local-name()"/></div>
        <div class="qs-section qs-extra" data-doc="extra" data-tag="{local-name()}">
          <xsl:call-template name="ed-order"/>
          <xsl:if test="@cref | @data-cref">
            <xsl:attribute name="data-cref">
              <xsl:choose>
                <xsl:when test="@data-cref"><xsl:value-of select="@data-cref"/></xsl:when>
                <xsl:otherwise><xsl:value-of select="@cref"/></xsl:otherwise>
              </xsl:choose>
            </xsl:attribute>
          </xsl:if>
          <xsl:if test="@name"><xsl:attribute name="data-name"><xsl:value-of select="@name"/></xsl:attribute></xsl:if>
          <xsl:call-template name="ed-editable"/>
          <xsl:apply-templates mode="edoc"/>
        </div>
      </xsl:for-each>
    </xsl:if>
  </xsl:template>

  <!-- Member groups: each member's summary is edited on its own. -->
  <xsl:template match="group" mode="editor">
    <h2><xsl:value-of select="@name"/></h2>
    <table class="qs-members">
      <xsl:for-each select="member">
        <tr>
          <td>
            <xsl:call-template name="link">
              <xsl:with-param name="mode" select="$linkMember"/>
              <xsl:with-param name="cref" select="@id"/>
              <xsl:with-param name="name" select="@name"/>
              <xsl:with-param name="title" select="@title"/>
            </xsl:call-template>
            <xsl:if test="@visibility = 'protected' or @visibility = 'private'">
              <xsl:text> </xsl:text><span class="qs-flag"><xsl:value-of select="@visibility"/></span>
            </xsl:if>
          </td>
          <td class="qs-summary-col">
            <div class="memberSummary qs-empty" data-id="{@id}" data-placeholder="Summary">
              <xsl:if test="$edEditable and @inherited != 'true'"><xsl:attribute name="contenteditable">true</xsl:attribute></xsl:if>
              <xsl:for-each select="doc/summary"><xsl:call-template name="ed-member-summary"/></xsl:for-each>
            </div>
          </td>
        </tr>
      </xsl:for-each>
    </table>
  </xsl:template>

  <!-- A member's summary without what the topic adds to it ("Overloaded. ", a bold
       "Deprecated" and ". ", a closing " (Overrides X)" or " (Inherited from X)"), so that
       only the member's own words are edited and saved. -->
  <xsl:template name="ed-member-summary">
    <xsl:variable name="n" select="node()"/>
    <xsl:variable name="count" select="count($n)"/>
    <xsl:variable name="suffix" select="$count >= 3 and $n[$count][self::text()] and normalize-space($n[$count]) = ')'
        and $n[$count - 1][self::see] and $n[$count - 2][self::text()]
        and (contains($n[$count - 2], ' (Overrides ') or contains($n[$count - 2], ' (Inherited from '))"/>
    <xsl:variable name="overloaded" select="$n[1][self::text()] and starts-with($n[1], 'Overloaded. ')"/>
    <xsl:variable name="deprecated-at">
      <xsl:choose>
        <xsl:when test="$n[1][self::b] and string($n[1]) = 'Deprecated'">1</xsl:when>
        <xsl:when test="$overloaded and string($n[1]) = 'Overloaded. ' and $n[2][self::b] and string($n[2]) = 'Deprecated'">2</xsl:when>
        <xsl:otherwise>0</xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:for-each select="$n">
      <xsl:variable name="i" select="position()"/>
      <xsl:choose>
        <xsl:when test="$suffix and $i >= $count - 1"/>
        <xsl:when test="$i = number($deprecated-at)"/>
        <xsl:when test="self::text()">
          <xsl:variable name="t1">
            <xsl:choose>
              <xsl:when test="$i = 1 and $overloaded"><xsl:value-of select="substring-after(., 'Overloaded. ')"/></xsl:when>
              <xsl:otherwise><xsl:value-of select="."/></xsl:otherwise>
            </xsl:choose>
          </xsl:variable>
          <xsl:variable name="t2">
            <xsl:choose>
              <xsl:when test="$i = number($deprecated-at) + 1 and starts-with($t1, '. ')"><xsl:value-of select="substring($t1, 3)"/></xsl:when>
              <xsl:otherwise><xsl:value-of select="$t1"/></xsl:otherwise>
            </xsl:choose>
          </xsl:variable>
          <xsl:choose>
            <xsl:when test="$suffix and $i = $count - 2 and contains($t2, ' (Overrides ')"><xsl:value-of select="substring-before($t2, ' (Overrides ')"/></xsl:when>
            <xsl:when test="$suffix and $i = $count - 2"><xsl:value-of select="substring-before($t2, ' (Inherited from ')"/></xsl:when>
            <xsl:otherwise><xsl:value-of select="$t2"/></xsl:otherwise>
          </xsl:choose>
        </xsl:when>
        <xsl:otherwise><xsl:apply-templates select="." mode="edoc"/></xsl:otherwise>
      </xsl:choose>
    </xsl:for-each>
  </xsl:template>

  <!-- ================================================================= -->
  <!-- Comment markup in the editor, through the allow-list.              -->
  <!-- ================================================================= -->

  <xsl:template match="text()" mode="edoc"><xsl:value-of select="."/></xsl:template>
  <xsl:template match="comment() | processing-instruction()" mode="edoc"/>
  <xsl:template match="*" mode="edoc"><xsl:apply-templates mode="edoc"/></xsl:template>

  <xsl:template mode="edoc" match="*[contains('|script|style|iframe|frame|frameset|object|embed|applet|form|input|button|textarea|select|option|link|meta|base|svg|math|template|noscript|',
      concat('|', translate(local-name(), 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz'), '|'))]"/>

  <!-- HTML kept by name, without attributes. -->
  <xsl:template mode="edoc" match="b | i | u | s | em | strong | sub | sup | small | blockquote">
    <xsl:element name="{local-name()}"><xsl:apply-templates mode="edoc"/></xsl:element>
  </xsl:template>
  <xsl:template mode="edoc" match="br"><br/></xsl:template>
  <xsl:template mode="edoc" match="p | para"><p><xsl:apply-templates mode="edoc"/></p></xsl:template>
  <xsl:template mode="edoc" match="c"><code class="inline"><xsl:apply-templates mode="edoc"/></code></xsl:template>
  <xsl:template mode="edoc" match="code">
    <pre class="codeSnippet codeSnippetCode">
      <xsl:if test="@lang"><xsl:attribute name="data-lang"><xsl:value-of select="@lang"/></xsl:attribute></xsl:if>
      <!-- A browser drops a line break right after <pre>: code that starts on the next
           line gets one more, so that the page keeps the one it has. -->
      <xsl:if test="starts-with(., '&#10;') or starts-with(., '&#13;&#10;')"><xsl:text>&#10;</xsl:text></xsl:if>
      <xsl:value-of select="."/>
    </pre>
  </xsl:template>
  <!-- A reference shows its own words when it has any, else the name; the name stays in
       data-name either way. -->
  <xsl:template mode="edoc" match="paramref | typeparamref">
    <span class="{local-name()}" data-name="{@name}">
      <xsl:choose>
        <xsl:when test="normalize-space(.) != ''"><xsl:apply-templates mode="edoc"/></xsl:when>
        <xsl:otherwise><xsl:value-of select="@name"/></xsl:otherwise>
      </xsl:choose>
    </span>
  </xsl:template>

  <xsl:template mode="edoc" match="img">
    <xsl:if test="@src and qs:is-safe-url(string(@src))">
      <img src="{@src}">
        <xsl:apply-templates select="@alt | @title | @width | @height" mode="attribute"/>
      </img>
    </xsl:if>
  </xsl:template>

  <!-- The display text of a cref: without its kind prefix, "|" as ".", braces as angle
       brackets. -->
  <xsl:template name="ed-cref-display">
    <xsl:param name="cref"/>
    <xsl:variable name="body">
      <xsl:choose>
        <xsl:when test="contains($cref, ':')"><xsl:value-of select="substring-after($cref, ':')"/></xsl:when>
        <xsl:otherwise><xsl:value-of select="$cref"/></xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:value-of select="translate($body, '|{}', '.&lt;&gt;')"/>
  </xsl:template>

  <xsl:template name="ed-cref-link">
    <xsl:param name="cref"/>
    <xsl:param name="text" select="''"/>
    <a class="seecref" href="#" title="{$cref}">
      <xsl:choose>
        <xsl:when test="normalize-space($text) != ''"><xsl:value-of select="$text"/></xsl:when>
        <xsl:otherwise>
          <xsl:call-template name="ed-cref-display"><xsl:with-param name="cref" select="$cref"/></xsl:call-template>
        </xsl:otherwise>
      </xsl:choose>
    </a>
  </xsl:template>

  <xsl:template mode="edoc" match="see | seealso">
    <xsl:choose>
      <xsl:when test="@cref or @data-cref">
        <xsl:variable name="cref">
          <xsl:choose>
            <xsl:when test="@data-cref"><xsl:value-of select="@data-cref"/></xsl:when>
            <xsl:otherwise><xsl:value-of select="@cref"/></xsl:otherwise>
          </xsl:choose>
        </xsl:variable>
        <xsl:call-template name="ed-cref-link">
          <xsl:with-param name="cref" select="string($cref)"/>
          <xsl:with-param name="text" select="string(.)"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:when test="@href and qs:is-safe-url(string(@href))">
        <a class="seehref" href="{@href}">
          <xsl:choose>
            <xsl:when test="normalize-space(.) != ''"><xsl:apply-templates mode="edoc"/></xsl:when>
            <xsl:otherwise><xsl:value-of select="@href"/></xsl:otherwise>
          </xsl:choose>
        </a>
      </xsl:when>
      <xsl:when test="@langword">
        <a class="seelangword" href="#" title="{@langword}"><xsl:value-of select="@langword"/></a>
      </xsl:when>
      <xsl:otherwise><xsl:apply-templates mode="edoc"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template mode="edoc" match="a">
    <xsl:choose>
      <xsl:when test="@href and qs:is-safe-url(string(@href))">
        <a class="seehref" href="{@href}"><xsl:apply-templates mode="edoc"/></a>
      </xsl:when>
      <xsl:otherwise><xsl:apply-templates mode="edoc"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template mode="edoc" match="note">
    <xsl:variable name="type" select="string(@type)"/>
    <xsl:variable name="key">
      <xsl:choose>
        <xsl:when test="$type = ''">note</xsl:when>
        <xsl:otherwise><xsl:value-of select="$type"/></xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <div class="note" data-type="{$type}">
      <div class="noteTitle">
        <xsl:if test="$edEditable"><xsl:attribute name="contenteditable">false</xsl:attribute></xsl:if>
        <!-- The configuration's title of the note type, read here (no global tree for it). -->
        <xsl:choose>
          <xsl:when test="$configurationXml = ''">Note</xsl:when>
          <xsl:otherwise>
            <xsl:variable name="title" select="document($configurationXml)/configuration/notes/*[local-name() = $key]/title"/>
            <xsl:choose>
              <xsl:when test="$title"><xsl:value-of select="$title"/></xsl:when>
              <xsl:otherwise>Note</xsl:otherwise>
            </xsl:choose>
          </xsl:otherwise>
        </xsl:choose>
      </div>
      <div class="noteContent"><xsl:apply-templates mode="edoc"/></div>
    </div>
  </xsl:template>

  <xsl:template mode="edoc" match="list[@type = 'table']">
    <table class="definitionTable" data-list="table">
      <xsl:for-each select="listheader | item">
        <tr class="{local-name()}">
          <xsl:choose>
            <xsl:when test="self::listheader">
              <th class="term"><xsl:apply-templates select="term/node()" mode="edoc"/></th>
              <th class="description"><xsl:apply-templates select="description/node()" mode="edoc"/></th>
            </xsl:when>
            <xsl:otherwise>
              <td class="term"><xsl:apply-templates select="term/node()" mode="edoc"/></td>
              <td class="description"><xsl:apply-templates select="description/node()" mode="edoc"/></td>
            </xsl:otherwise>
          </xsl:choose>
        </tr>
      </xsl:for-each>
    </table>
  </xsl:template>
  <xsl:template mode="edoc" match="list">
    <xsl:variable name="tag">
      <xsl:choose>
        <xsl:when test="@type = 'number'">ol</xsl:when>
        <xsl:otherwise>ul</xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:element name="{$tag}">
      <xsl:if test="@type"><xsl:attribute name="data-list"><xsl:value-of select="@type"/></xsl:attribute></xsl:if>
      <xsl:for-each select="listheader | item">
        <li>
          <xsl:if test="self::listheader"><xsl:attribute name="class">listheader</xsl:attribute></xsl:if>
          <xsl:choose>
            <xsl:when test="term or description">
              <xsl:if test="term"><span class="term"><xsl:apply-templates select="term/node()" mode="edoc"/></span></xsl:if>
              <xsl:if test="description"><span class="description"><xsl:apply-templates select="description/node()" mode="edoc"/></span></xsl:if>
            </xsl:when>
            <xsl:otherwise><xsl:apply-templates mode="edoc"/></xsl:otherwise>
          </xsl:choose>
        </li>
      </xsl:for-each>
    </xsl:element>
  </xsl:template>

  <!-- ================================================================= -->
  <!-- The page script.                                                   -->
  <!-- ================================================================= -->

  <xsl:template name="ed-script">
    <xsl:text disable-output-escaping="yes"><![CDATA[
(function () {
  "use strict";
  function ext() { try { return window.external; } catch (e) { return null; } }
  function call(name, arg) {
    var x = ext();
    if (!x) return;
    try { if (arguments.length > 1) x[name](arg); else x[name](); } catch (e) {}
  }
  function hasClass(el, name) {
    return !!el && typeof el.className === "string" && (" " + el.className + " ").indexOf(" " + name + " ") >= 0;
  }
  function closest(el, test) {
    while (el && el.nodeType === 1) { if (test(el)) return el; el = el.parentNode; }
    return null;
  }
  function isDesign() { return hasClass(document.body, "qs-design"); }
  function escapeHtml(s) {
    return String(s).replace(/&/g, "&amp;").replace(/[<]/g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
  }
  function insertHtml(html) {
    var done = false;
    try { done = document.execCommand("insertHTML", false, html); } catch (e) { done = false; }
    if (!done && document.selection && document.selection.createRange) {
      try { document.selection.createRange().pasteHTML(html); done = true; } catch (e) {}
    }
    if (!done) {
      var target = document.activeElement && document.activeElement.isContentEditable
          ? document.activeElement : document.getElementById("summaryContent");
      if (target) target.insertAdjacentHTML("beforeend", html);
    }
  }
  // An edit inside a member's summary names the member; any other edit marks the page.
  function changedAt(node) {
    var member = closest(node, function (el) { return hasClass(el, "memberSummary"); });
    if (member) call("NotifyMemberModified", member.getAttribute("data-id"));
    else call("MarkAsModified");
  }
  window.notifyModified = function () { changedAt(document.activeElement); };
  window.insertCode = function () {
    insertHtml('<pre class="codeSnippet codeSnippetCode">code<\/pre>');
    window.notifyModified();
  };
  window.insertDefinitionTable = function () {
    insertHtml('<table class="definitionTable" data-list="table"><tr class="listheader"><th class="term">Term<\/th>' +
        '<th class="description">Description<\/th><\/tr><tr class="item"><td class="term">&#8203;<\/td>' +
        '<td class="description">&#8203;<\/td><\/tr><\/table>');
    window.notifyModified();
  };
  window.insertNote = function (type, title, iconUri) {
    var icon = iconUri ? '<img class="noteIcon" src="' + escapeHtml(iconUri) + '" alt=""/> ' : "";
    insertHtml('<div class="note" data-type="' + escapeHtml(type) + '"><div class="noteTitle" contenteditable="false">' +
        icon + escapeHtml(title) + '<\/div><div class="noteContent"><p>&#8203;<\/p><\/div><\/div>');
    window.notifyModified();
  };
  // The See Also list always ends with one empty row to write a new entry into.
  window.checkSpareTableRow = function () {
    var table = document.getElementById("seealso");
    if (!table || !isDesign()) return;
    var rows = table.getElementsByTagName("tr");
    var last = rows.length ? rows[rows.length - 1] : null;
    var text = last ? (last.textContent || last.innerText || "").replace(/[\s\u200b]/g, "") : "x";
    if (last && text === "" && !last.getElementsByTagName("a").length) return;
    var body = table.tBodies && table.tBodies.length ? table.tBodies[0] : table;
    var row = document.createElement("tr");
    row.setAttribute("data-doc", "seealso");
    row.setAttribute("data-order", String(1900 + rows.length));
    row.className = "qs-spare";
    var cell = document.createElement("td");
    var div = document.createElement("div");
    div.className = "seealso";
    if (hasClass(document.body, "qs-editable")) div.setAttribute("contenteditable", "true");
    cell.appendChild(div);
    row.appendChild(cell);
    body.appendChild(row);
  };
  // The save hook: the page as the save request carries it.
  window.qsSaveHtml = function () { return document.documentElement.outerHTML; };

  function onEdit(e) { changedAt(e.target); }
  function onClick(e) {
    var a = closest(e.target, function (el) { return el.tagName && el.tagName.toLowerCase() === "a"; });
    if (!a) return;
    var editing = a.isContentEditable || closest(a, function (el) { return el.isContentEditable; });
    if (editing && !e.ctrlKey) { if (e.preventDefault) e.preventDefault(); return; }
    if (hasClass(a, "seecref")) {
      if (e.preventDefault) e.preventDefault();
      call("Navigate", a.getAttribute("title") || "");
    } else if (hasClass(a, "seelangword")) {
      if (e.preventDefault) e.preventDefault();
      call("NavigateLangWord", a.getAttribute("title") || "");
    }
  }
  function start() {
    if (document.querySelector && document.querySelector("[contenteditable='true']"))
      document.body.className += " qs-editable";
    document.addEventListener("input", onEdit, true);
    document.addEventListener("paste", function (e) { setTimeout(function () { onEdit(e); }, 0); }, true);
    document.addEventListener("cut", function (e) { setTimeout(function () { onEdit(e); }, 0); }, true);
    document.addEventListener("click", onClick, false);
  }
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start, false);
  else start();
})();
]]></xsl:text>
  </xsl:template>

</xsl:stylesheet>
