<?xml version="1.0" encoding="UTF-8"?>
<!--
  The page stylesheet: one API XML topic document in, one HTML page of the classic theme
  out. Plain, dense, fast. Site pages share their style (themes/legacy/css/presentation.css)
  and their frame script (qsTopicFrame of js/qs.js); editor pages, which load no theme
  file, carry the style inline.

  Documentation comments reach the page only through the allow-list of the "doc" mode:
  known documentation tags become HTML, a short list of HTML elements is kept with a
  few harmless attributes, links and images keep safe addresses only, script-like
  elements vanish with their content, and any other element gives only its text.

  Parameters: configurationXml, isDocEditor, editorMode, compact, contentEditable,
  showSyntaxDefinition, headerScript, header, footer, baseUri. The header script, header
  and footer are the documentation project's own markup and are written unchanged.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:ink="urn:Inkwarden"
    xmlns:qs="urn:quillstone:page"
    exclude-result-prefixes="ink qs">

  <xsl:output method="html" encoding="UTF-8" indent="no"/>

  <xsl:param name="configurationXml" select="''"/>
  <xsl:param name="isDocEditor" select="false()"/>
  <xsl:param name="editorMode" select="'preview'"/>
  <xsl:param name="compact" select="false()"/>
  <xsl:param name="contentEditable" select="false()"/>
  <xsl:param name="showSyntaxDefinition" select="false()"/>
  <xsl:param name="headerScript" select="''"/>
  <xsl:param name="header" select="''"/>
  <xsl:param name="footer" select="''"/>
  <xsl:param name="baseUri" select="''"/>

  <!-- Link modes passed to GenerateHyperlink. -->
  <xsl:variable name="linkText" select="'0'"/>
  <xsl:variable name="linkMember" select="'1'"/>
  <xsl:variable name="linkType" select="'2'"/>

  <xsl:variable name="lower" select="'abcdefghijklmnopqrstuvwxyz'"/>
  <xsl:variable name="upper" select="'ABCDEFGHIJKLMNOPQRSTUVWXYZ'"/>

  <!-- The configuration's label `id`, else `default`. Read where it is used rather than
       copied into a global tree, so that a page makes no result tree fragment for it. -->
  <xsl:template name="label">
    <xsl:param name="id"/>
    <xsl:param name="default"/>
    <xsl:choose>
      <xsl:when test="$configurationXml = ''"><xsl:value-of select="$default"/></xsl:when>
      <xsl:otherwise>
        <xsl:variable name="text" select="document($configurationXml)/configuration/labels/label[@id = $id]"/>
        <xsl:choose>
          <xsl:when test="$text"><xsl:value-of select="$text"/></xsl:when>
          <xsl:otherwise><xsl:value-of select="$default"/></xsl:otherwise>
        </xsl:choose>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The link to an element, from the program's hyperlink generator. -->
  <xsl:template name="link">
    <xsl:param name="mode" select="$linkText"/>
    <xsl:param name="cref"/>
    <xsl:param name="name" select="''"/>
    <xsl:param name="title" select="''"/>
    <xsl:choose>
      <xsl:when test="function-available('ink:GenerateHyperlink')">
        <xsl:value-of disable-output-escaping="yes"
            select="ink:GenerateHyperlink(string($mode), string($cref), string($name), string($title))"/>
      </xsl:when>
      <xsl:otherwise>
        <span title="{$title}">
          <xsl:choose>
            <xsl:when test="normalize-space($name) != ''"><xsl:value-of select="$name"/></xsl:when>
            <xsl:otherwise><xsl:value-of select="$cref"/></xsl:otherwise>
          </xsl:choose>
        </span>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The text of a reference from a comment: its own words, else the cref as the author
       wrote it (kept in data-cref beside the resolved documentation ID). -->
  <xsl:template name="cref-text">
    <xsl:choose>
      <xsl:when test="normalize-space(.) != ''"><xsl:value-of select="."/></xsl:when>
      <xsl:otherwise><xsl:value-of select="@data-cref"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The editor modes build the documentation editor's page (editor.xslt). -->
  <xsl:include href="editor.xslt"/>

  <xsl:template match="/">
    <xsl:choose>
      <xsl:when test="$isDocEditor"><xsl:apply-templates select="topic" mode="editor"/></xsl:when>
      <xsl:otherwise><xsl:apply-templates select="topic"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="topic">
    <xsl:text disable-output-escaping="yes">&lt;!DOCTYPE html&gt;&#10;</xsl:text>
    <html lang="en">
      <head>
        <meta http-equiv="Content-Type" content="text/html; charset=UTF-8"/>
        <meta name="generator" content="Quillstone"/>
        <title><xsl:value-of select="normalize-space(title)"/></title>
        <xsl:if test="$isDocEditor and $baseUri != ''"><base href="{$baseUri}"/></xsl:if>
        <xsl:if test="$isDocEditor">
        <style>
body{margin:0;font:13px/1.4 Segoe UI,Arial,sans-serif;color:#1e1e1e;background:#fff}
.qs-content{padding:6px 14px 14px}
h1{font-size:20px;margin:4px 0 2px}
h2{font-size:15px;margin:14px 0 4px;padding-bottom:1px;border-bottom:1px solid #d6d6d6}
h3{font-size:13px;margin:8px 0 2px}
p{margin:3px 0}
.qs-meta{color:#555;margin-bottom:6px}
.qs-kind{color:#555;font-size:12px}
pre{background:#f4f4f4;border:1px solid #e0e0e0;padding:4px 6px;margin:4px 0;overflow:auto;font:12px Consolas,Menlo,monospace}
code{font:12px Consolas,Menlo,monospace}
table{border-collapse:collapse;margin:3px 0}
th,td{border:1px solid #d6d6d6;padding:2px 6px;text-align:left;vertical-align:top}
th{background:#f0f0f0}
dl{margin:3px 0}dt{font-weight:bold}dd{margin:0 0 4px 18px}
ul.qs-hierarchy,ul.qs-hierarchy ul{list-style:none;margin:0;padding-left:14px}
ul.qs-hierarchy{padding-left:0}
.qs-note{border-left:3px solid #c0c8d0;background:#f6f8fa;padding:3px 8px;margin:4px 0}
.qs-flag{color:#777;font-size:11px}
.qs-header,.qs-footer{padding:4px 14px}
.qs-footer{border-top:1px solid #e0e0e0;color:#555;font-size:12px}
a{color:#0b5ea8;text-decoration:none}a:hover{text-decoration:underline}
.compact .qs-summary-col{display:none}
        </style>
        </xsl:if>
        <xsl:if test="not($isDocEditor)">
          <link rel="icon" href="data:,"/>
          <link rel="stylesheet" type="text/css" href="themes/legacy/css/presentation.css"/>
          <script type="text/javascript" src="themes/legacy/js/jquery.min.js"></script>
          <script type="text/javascript" src="themes/legacy/js/qs.js"></script>
        </xsl:if>
        <xsl:value-of select="$headerScript" disable-output-escaping="yes"/>
      </head>
      <body>
        <xsl:attribute name="class">
          <xsl:text>qs-topic</xsl:text>
          <xsl:if test="$compact"> compact</xsl:if>
          <xsl:if test="$isDocEditor"> qs-editor qs-<xsl:value-of select="$editorMode"/></xsl:if>
        </xsl:attribute>
        <div class="qs-header"><xsl:value-of select="$header" disable-output-escaping="yes"/></div>
        <div class="qs-content">
          <xsl:if test="$isDocEditor and $contentEditable">
            <xsl:attribute name="contenteditable">true</xsl:attribute>
          </xsl:if>
          <xsl:if test="api/@type"><div class="qs-kind"><xsl:value-of select="api/@type"/></div></xsl:if>
          <h1><xsl:apply-templates select="title/node()" mode="title"/></h1>
          <xsl:apply-templates select="container"/>
          <xsl:apply-templates select="doc/summary" mode="section"/>
          <xsl:apply-templates select="api"/>
          <xsl:apply-templates select="doc/remarks" mode="section"/>
          <xsl:call-template name="exceptions"/>
          <xsl:if test="not($isDocEditor) and groups/group/member[@inherited = 'true' or @visibility = 'protected']">
            <div class="libraryMemberFilter">
              <label><input type="checkbox" class="libraryFilterInherited" checked="checked"/> Inherited members</label>
              <label><input type="checkbox" class="libraryFilterProtected" checked="checked"/> Protected members</label>
            </div>
          </xsl:if>
          <xsl:apply-templates select="groups/group[member]"/>
          <xsl:call-template name="examples"/>
          <xsl:call-template name="see-also"/>
        </div>
        <div class="qs-footer"><xsl:value-of select="$footer" disable-output-escaping="yes"/></div>
      </body>
    </html>
  </xsl:template>

  <!-- The title marks where long names may break; a zero-width space keeps the page
       within the HTML that every reader parses. -->
  <xsl:template match="wbr" mode="title"><xsl:text>&#8203;</xsl:text></xsl:template>
  <xsl:template match="text()" mode="title"><xsl:value-of select="."/></xsl:template>
  <xsl:template match="*" mode="title"><xsl:value-of select="."/></xsl:template>

  <xsl:template match="container">
    <div class="qs-meta">
      <xsl:call-template name="label">
        <xsl:with-param name="id" select="translate(kind, $upper, $lower)"/>
        <xsl:with-param name="default" select="kind"/>
      </xsl:call-template>
      <xsl:text>: </xsl:text>
      <xsl:call-template name="link">
        <xsl:with-param name="cref" select="id"/>
        <xsl:with-param name="name" select="name"/>
      </xsl:call-template>
    </div>
  </xsl:template>

  <xsl:template match="summary" mode="section">
    <div class="qs-summary"><xsl:apply-templates mode="doc"/></div>
  </xsl:template>

  <xsl:template match="remarks" mode="section">
    <h2><xsl:call-template name="label"><xsl:with-param name="id" select="'remarks'"/><xsl:with-param name="default" select="'Remarks'"/></xsl:call-template></h2>
    <div class="qs-remarks"><xsl:apply-templates mode="doc"/></div>
  </xsl:template>

  <!-- Declaration, type parameters, parameters, result, value and relations. -->
  <xsl:template match="api">
    <xsl:variable name="doc" select="/topic/doc"/>
    <xsl:if test="$showSyntaxDefinition and normalize-space(prototype) != ''">
      <h2><xsl:call-template name="label"><xsl:with-param name="id" select="'syntax'"/><xsl:with-param name="default" select="'Syntax'"/></xsl:call-template></h2>
      <pre class="qs-syntax"><xsl:value-of select="prototype"/></pre>
    </xsl:if>
    <xsl:if test="typeParameters/typeParameter">
      <h3><xsl:call-template name="label"><xsl:with-param name="id" select="'typeParameters'"/><xsl:with-param name="default" select="'Type Parameters'"/></xsl:call-template></h3>
      <dl>
        <xsl:for-each select="typeParameters/typeParameter">
          <xsl:variable name="name" select="@name"/>
          <dt><xsl:value-of select="$name"/></dt>
          <dd><xsl:apply-templates select="$doc/typeparam[@name = $name]/node()" mode="doc"/></dd>
        </xsl:for-each>
      </dl>
    </xsl:if>
    <xsl:if test="parameters/parameter">
      <h3><xsl:call-template name="label"><xsl:with-param name="id" select="'parameters'"/><xsl:with-param name="default" select="'Parameters'"/></xsl:call-template></h3>
      <dl>
        <xsl:for-each select="parameters/parameter">
          <xsl:variable name="name" select="@name"/>
          <dt>
            <xsl:value-of select="$name"/>
            <xsl:if test="type">
              <xsl:text>: </xsl:text>
              <xsl:apply-templates select="type/node()" mode="type"/>
            </xsl:if>
          </dt>
          <dd><xsl:apply-templates select="$doc/param[@name = $name]/node()" mode="doc"/></dd>
        </xsl:for-each>
      </dl>
    </xsl:if>
    <xsl:if test="returns/type">
      <h3><xsl:call-template name="label"><xsl:with-param name="id" select="'returns'"/><xsl:with-param name="default" select="'Return Value'"/></xsl:call-template></h3>
      <p><xsl:apply-templates select="returns/type/node()" mode="type"/></p>
      <xsl:if test="$doc/returns"><div><xsl:apply-templates select="$doc/returns/node()" mode="doc"/></div></xsl:if>
    </xsl:if>
    <xsl:if test="value/type">
      <h3><xsl:call-template name="label"><xsl:with-param name="id" select="'value'"/><xsl:with-param name="default" select="'Property Value'"/></xsl:call-template></h3>
      <p><xsl:apply-templates select="value/type/node()" mode="type"/></p>
      <xsl:if test="$doc/value"><div><xsl:apply-templates select="$doc/value/node()" mode="doc"/></div></xsl:if>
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
      <xsl:with-param name="items" select="implementedBy"/>
      <xsl:with-param name="id" select="'implementedBy'"/>
      <xsl:with-param name="default" select="'Implemented By'"/>
    </xsl:call-template>
    <xsl:call-template name="relation-list">
      <xsl:with-param name="items" select="overrides"/>
      <xsl:with-param name="id" select="'overrides'"/>
      <xsl:with-param name="default" select="'Overrides'"/>
    </xsl:call-template>
  </xsl:template>

  <!-- Ancestors are nested outermost first; the page's own type and its derived types
       hang below the nearest one. -->
  <xsl:template match="ancestor" mode="hierarchy">
    <li>
      <xsl:call-template name="link">
        <xsl:with-param name="mode" select="$linkType"/>
        <xsl:with-param name="cref" select="@id"/>
        <xsl:with-param name="name" select="@name"/>
      </xsl:call-template>
      <ul>
        <xsl:choose>
          <xsl:when test="ancestor"><xsl:apply-templates select="ancestor" mode="hierarchy"/></xsl:when>
          <xsl:otherwise><xsl:call-template name="hierarchy-self"/></xsl:otherwise>
        </xsl:choose>
      </ul>
    </li>
  </xsl:template>

  <xsl:template name="hierarchy-self">
    <xsl:variable name="api" select="/topic/api"/>
    <li>
      <b><xsl:value-of select="$api/@fullName"/></b>
      <xsl:if test="$api/derivedType">
        <ul>
          <xsl:for-each select="$api/derivedType">
            <li>
              <xsl:call-template name="link">
                <xsl:with-param name="mode" select="$linkType"/>
                <xsl:with-param name="cref" select="@id"/>
                <xsl:with-param name="name" select="@name"/>
              </xsl:call-template>
            </li>
          </xsl:for-each>
        </ul>
      </xsl:if>
    </li>
  </xsl:template>

  <xsl:template name="relation-list">
    <xsl:param name="items"/>
    <xsl:param name="id"/>
    <xsl:param name="default"/>
    <xsl:if test="$items">
      <h3><xsl:call-template name="label"><xsl:with-param name="id" select="$id"/><xsl:with-param name="default" select="$default"/></xsl:call-template></h3>
      <ul>
        <xsl:for-each select="$items">
          <li>
            <xsl:call-template name="link">
              <xsl:with-param name="mode" select="$linkType"/>
              <xsl:with-param name="cref" select="@id"/>
              <xsl:with-param name="name" select="@name"/>
            </xsl:call-template>
          </li>
        </xsl:for-each>
      </ul>
    </xsl:if>
  </xsl:template>

  <!-- A type: text, "see" references and the "<", ",", ">" of generic arguments. -->
  <xsl:template match="see" mode="type">
    <xsl:call-template name="link">
      <xsl:with-param name="mode" select="$linkType"/>
      <xsl:with-param name="cref" select="@cref"/>
      <xsl:with-param name="name" select="string(.)"/>
    </xsl:call-template>
  </xsl:template>
  <xsl:template match="text()" mode="type"><xsl:value-of select="."/></xsl:template>
  <xsl:template match="*" mode="type"><xsl:value-of select="."/></xsl:template>

  <!-- Member groups: one collapsible section with a table per group. -->
  <xsl:template match="group">
    <div class="section">
      <h2 class="sectionHeading"><button type="button" class="collapsibleAreaHref" title="Collapse" aria-expanded="true"><span class="collapsibleAreaIcon collapsibleAreaCollapsing"></span><xsl:value-of select="@name"/></button></h2>
      <div class="sectionContent">
        <table class="qs-members">
          <tr>
            <th><xsl:call-template name="label"><xsl:with-param name="id" select="'name'"/><xsl:with-param name="default" select="'Name'"/></xsl:call-template></th>
            <th class="qs-summary-col"><xsl:call-template name="label"><xsl:with-param name="id" select="'description'"/><xsl:with-param name="default" select="'Description'"/></xsl:call-template></th>
          </tr>
          <xsl:apply-templates select="member"/>
        </table>
      </div>
    </div>
  </xsl:template>

  <xsl:template match="member">
    <tr>
      <!-- The member filters of the page show and hide rows by these classes. -->
      <xsl:variable name="rowClass" select="normalize-space(concat(substring('inherited', 1, 9 * (@inherited = 'true')), ' ', substring('protected', 1, 9 * (@visibility = 'protected'))))"/>
      <xsl:if test="$rowClass != ''"><xsl:attribute name="class"><xsl:value-of select="$rowClass"/></xsl:attribute></xsl:if>
      <td>
        <xsl:call-template name="link">
          <xsl:with-param name="mode" select="$linkMember"/>
          <xsl:with-param name="cref" select="@id"/>
          <xsl:with-param name="name" select="@name"/>
          <xsl:with-param name="title" select="@title"/>
        </xsl:call-template>
        <xsl:if test="@static = 'true' or @visibility = 'protected' or @visibility = 'private'">
          <xsl:text> </xsl:text>
          <span class="qs-flag">
            <xsl:if test="@static = 'true'">
              <xsl:call-template name="label"><xsl:with-param name="id" select="'static'"/><xsl:with-param name="default" select="'static'"/></xsl:call-template>
              <xsl:if test="@visibility = 'protected' or @visibility = 'private'"><xsl:text> </xsl:text></xsl:if>
            </xsl:if>
            <xsl:if test="@visibility = 'protected' or @visibility = 'private'"><xsl:value-of select="@visibility"/></xsl:if>
          </span>
        </xsl:if>
      </td>
      <td class="qs-summary-col"><xsl:apply-templates select="doc/summary/node()" mode="doc"/></td>
    </tr>
  </xsl:template>

  <xsl:template name="exceptions">
    <xsl:if test="doc/exception">
      <h2><xsl:call-template name="label"><xsl:with-param name="id" select="'exceptions'"/><xsl:with-param name="default" select="'Exceptions'"/></xsl:call-template></h2>
      <table>
        <xsl:for-each select="doc/exception">
          <tr>
            <td>
              <xsl:call-template name="link">
                <xsl:with-param name="mode" select="$linkType"/>
                <xsl:with-param name="cref" select="@cref"/>
                <xsl:with-param name="name"><xsl:call-template name="cref-text"/></xsl:with-param>
              </xsl:call-template>
            </td>
            <td><xsl:apply-templates mode="doc"/></td>
          </tr>
        </xsl:for-each>
      </table>
    </xsl:if>
  </xsl:template>

  <xsl:template name="examples">
    <xsl:if test="doc/example">
      <h2><xsl:call-template name="label"><xsl:with-param name="id" select="'examples'"/><xsl:with-param name="default" select="'Examples'"/></xsl:call-template></h2>
      <xsl:for-each select="doc/example"><div class="qs-example"><xsl:apply-templates mode="doc"/></div></xsl:for-each>
    </xsl:if>
  </xsl:template>

  <xsl:template name="see-also">
    <xsl:if test="doc/seealso">
      <h2><xsl:call-template name="label"><xsl:with-param name="id" select="'seeAlso'"/><xsl:with-param name="default" select="'See Also'"/></xsl:call-template></h2>
      <ul>
        <xsl:for-each select="doc/seealso"><li><xsl:apply-templates select="." mode="doc"/></li></xsl:for-each>
      </ul>
    </xsl:if>
  </xsl:template>

  <!-- ================================================================= -->
  <!-- Comment markup, through the allow-list.                            -->
  <!-- ================================================================= -->

  <xsl:template match="text()" mode="doc"><xsl:value-of select="."/></xsl:template>
  <xsl:template match="comment() | processing-instruction()" mode="doc"/>

  <!-- Any element not named below gives its content only. -->
  <xsl:template match="*" mode="doc"><xsl:apply-templates mode="doc"/></xsl:template>

  <!-- Elements that could run or embed something vanish with their content, however
       they are spelt. -->
  <xsl:template mode="doc" match="*[contains('|script|style|iframe|frame|frameset|object|embed|applet|form|input|button|textarea|select|option|link|meta|base|svg|math|template|noscript|',
      concat('|', translate(local-name(), 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz'), '|'))]"/>

  <!-- HTML kept as it is, with harmless attributes only. -->
  <xsl:template mode="doc" match="b | i | u | s | em | strong | small | sub | sup | tt | kbd | var | cite | q | abbr
      | dfn | del | ins | mark | span | div | p | blockquote | pre | h1 | h2 | h3 | h4 | h5 | h6 | ul | ol | li
      | dl | dt | dd | table | thead | tbody | tfoot | tr | td | th | caption">
    <xsl:element name="{local-name()}">
      <xsl:apply-templates select="@title | @colspan | @rowspan | @lang | @dir | @start" mode="attribute"/>
      <xsl:apply-templates mode="doc"/>
    </xsl:element>
  </xsl:template>
  <xsl:template mode="doc" match="br | hr"><xsl:element name="{local-name()}"/></xsl:template>

  <xsl:template match="@*" mode="attribute">
    <xsl:attribute name="{local-name()}"><xsl:value-of select="."/></xsl:attribute>
  </xsl:template>

  <xsl:template mode="doc" match="a">
    <xsl:choose>
      <xsl:when test="@href and qs:is-safe-url(string(@href))">
        <a href="{@href}">
          <xsl:apply-templates select="@title" mode="attribute"/>
          <xsl:apply-templates mode="doc"/>
        </a>
      </xsl:when>
      <xsl:otherwise><xsl:apply-templates mode="doc"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- An image without a source the page may show (refused, or never given) shows its text. -->
  <xsl:template mode="doc" match="img">
    <xsl:choose>
      <xsl:when test="@src and qs:is-safe-url(string(@src))">
        <img src="{@src}">
          <xsl:apply-templates select="@alt | @title | @width | @height" mode="attribute"/>
        </img>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="@alt"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- Documentation tags. -->
  <xsl:template mode="doc" match="para"><p><xsl:apply-templates mode="doc"/></p></xsl:template>
  <xsl:template mode="doc" match="c"><code><xsl:apply-templates mode="doc"/></code></xsl:template>
  <xsl:template mode="doc" match="code"><pre><code><xsl:value-of select="."/></code></pre></xsl:template>
  <xsl:template mode="doc" match="paramref | typeparamref"><code><xsl:value-of select="@name"/></code></xsl:template>
  <xsl:template mode="doc" match="note">
    <div class="qs-note">
      <b><xsl:call-template name="label"><xsl:with-param name="id" select="'note'"/><xsl:with-param name="default" select="'Note'"/></xsl:call-template>: </b>
      <xsl:apply-templates mode="doc"/>
    </div>
  </xsl:template>

  <xsl:template mode="doc" match="see | seealso">
    <xsl:choose>
      <xsl:when test="@cref">
        <xsl:call-template name="link">
          <xsl:with-param name="cref" select="@cref"/>
          <xsl:with-param name="name"><xsl:call-template name="cref-text"/></xsl:with-param>
        </xsl:call-template>
      </xsl:when>
      <xsl:when test="@href and qs:is-safe-url(string(@href))">
        <a href="{@href}">
          <xsl:choose>
            <xsl:when test="normalize-space(.) != ''"><xsl:apply-templates mode="doc"/></xsl:when>
            <xsl:otherwise><xsl:value-of select="@href"/></xsl:otherwise>
          </xsl:choose>
        </a>
      </xsl:when>
      <xsl:when test="@langword"><code><xsl:value-of select="@langword"/></code></xsl:when>
      <xsl:otherwise><xsl:apply-templates mode="doc"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template mode="doc" match="list[@type = 'table']">
    <table>
      <xsl:for-each select="listheader">
        <tr>
          <th><xsl:apply-templates select="term/node()" mode="doc"/></th>
          <th><xsl:apply-templates select="description/node()" mode="doc"/></th>
        </tr>
      </xsl:for-each>
      <xsl:for-each select="item">
        <tr>
          <td><xsl:apply-templates select="term/node()" mode="doc"/></td>
          <td><xsl:apply-templates select="description/node()" mode="doc"/></td>
        </tr>
      </xsl:for-each>
    </table>
  </xsl:template>
  <xsl:template mode="doc" match="list[@type = 'number']">
    <ol><xsl:apply-templates select="item" mode="list-item"/></ol>
  </xsl:template>
  <xsl:template mode="doc" match="list">
    <ul><xsl:apply-templates select="item" mode="list-item"/></ul>
  </xsl:template>
  <xsl:template match="item" mode="list-item">
    <li>
      <xsl:if test="term">
        <b><xsl:apply-templates select="term/node()" mode="doc"/></b>
        <xsl:if test="description"><xsl:text> &#8211; </xsl:text></xsl:if>
      </xsl:if>
      <xsl:choose>
        <xsl:when test="term or description"><xsl:apply-templates select="description/node()" mode="doc"/></xsl:when>
        <xsl:otherwise><xsl:apply-templates mode="doc"/></xsl:otherwise>
      </xsl:choose>
    </li>
  </xsl:template>

</xsl:stylesheet>
