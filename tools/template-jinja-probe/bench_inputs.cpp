/*
 * Builds the templates and JSON data for two renders: a documentation page made from a layout plus
 * imported block macros, and a navigation script made by a recursive macro. make_bench_inputs
 * joins the template constants with the results of page_data and toc_data. The page's blocks come
 * from block, which cycles through five kinds and fills them with the inlines of text and
 * paragraph. Templates and builders are tied by key names and by the type strings the macros
 * compare, so a new kind needs a change on both sides.
 */
#include "bench_inputs.h"

#include <fmt/format.h>

namespace template_jinja::bench {
namespace {

// The page: a layout importing block macros, in the shape of a learn-theme page. Keys
// named like dict methods ("items") are read with [] so that jinja2 reads them too.
constexpr const char *kLayout = R"({% import "blocks.html.jinja" as blocks %}
<!DOCTYPE html>
<html lang="en">
<head>
  <meta charset="utf-8">
  <title>{{ title }} | {{ site.title }}</title>
  <meta name="uid" content="{{ uid }}">
  <meta name="toc-key" content="{{ toc_key }}">
  {% if summary is defined %}
  <meta name="description" content="{{ summary }}">
  {% endif %}
  <script src="{{ toc_path }}"></script>
</head>
<body>
  <nav class="breadcrumb">
    {% for item in breadcrumb['items'] %}
    <a href="{{ item.href | default('#') }}">{{ item.title }}</a>{% if not loop.last %} &gt; {% endif %}
    {% endfor %}
  </nav>
  <main>
    <h1>{{ title }}</h1>
    {{ blocks.render_blocks(content.content) }}
  </main>
  <aside>
    <ul>
    {% for o in outline['items'] %}
      <li><a href="#{{ o.id }}">{{ o.title }}</a></li>
    {% endfor %}
    </ul>
  </aside>
  <script>window.page = {{ {"uid": uid, "title": title} | tojson }};</script>
</body>
</html>
)";

// Both macros call themselves: render_inlines for the content of a link, render_blocks for the
// content of a table cell. The type tests have no else, so an unknown type produces no element.
// The minus signs in render_inlines strip whitespace between inlines that would otherwise show
// inside a paragraph.
constexpr const char *kBlocks = R"({% macro render_inlines(inlines) %}
{%- for i in inlines -%}
{%- if i.type == "text" -%}
{%- if i.marks is defined and i.marks.bold %}<strong>{{ i.text }}</strong>{% else %}{{ i.text }}{% endif -%}
{%- elif i.type == "code" %}<code>{{ i.code }}</code>
{%- elif i.type == "link" %}<a href="{{ i.target.href }}">{{ render_inlines(i.content) }}</a>
{%- endif -%}
{%- endfor -%}
{% endmacro %}
{% macro render_blocks(blocks) %}
{% for b in blocks %}
{% if b.type == "heading" %}
<h{{ b.level }} id="{{ b.attrs.id }}">{{ render_inlines(b.title) }}</h{{ b.level }}>
{% elif b.type == "paragraph" %}
<p>{{ render_inlines(b.content) }}</p>
{% elif b.type == "code" %}
<pre><code class="language-{{ b.language or 'text' }}">{{ b.code }}</code></pre>
{% elif b.type == "unordered_list" %}
<ul>
{% for item in b['items'] %}
  <li>{{ render_inlines(item.content) }}</li>
{% endfor %}
</ul>
{% elif b.type == "table" %}
<table>
{% for row in b.rows %}
  <tr>{% for cell in row.cells %}<td>{{ render_blocks(cell.content) }}</td>{% endfor %}</tr>
{% endfor %}
</table>
{% endif %}
{% endfor %}
{% endmacro %}
)";

// The \r\n are spelled out so that the template has CRLF line ends whatever this source file uses.
// render_toc recurses only where children is defined and not empty, so a member, which has no such
// key, ends the recursion.
constexpr const char *kToc =
    "{% macro render_toc(items) %}\r\n"
    "[{% for item in items %}\r\n"
    "{id: \"{{ item.uid }}\",title: \"{{ item.title }}\",\r\n"
    "{% if item.href is defined %}href: \"{{ item.href }}\",{% endif %}\r\n"
    "{% if item.children is defined and item.children %}children: {{ render_toc(item.children) "
    "}},{% endif %}\r\n"
    "}{% if not loop.last %},{% endif %}\r\n"
    "{% endfor %}]\r\n"
    "{%- endmacro %}\r\n"
    "window.Quillstone = window.Quillstone || {};\r\n"
    "window.Quillstone.toc = window.Quillstone.toc || {};\r\n"
    "window.Quillstone.toc[\"{{ toc_key }}\"] = {{ render_toc(items) }};\r\n";

using json = nlohmann::ordered_json;

// Plain text gets no marks key at all, so the template's `i.marks is defined` test is met with
// both outcomes.
json text(std::string s, bool bold = false) {
  json i = {{"type", "text"}, {"text", std::move(s)}};
  if (bold)
    i["marks"] = {{"bold", true}};
  return i;
}

// Holds text, bold text, code and a link, which takes render_inlines through each of its branches;
// the link's own text adds one nested call. The first text carries < > and &, which have a meaning
// in HTML.
json paragraph(int n) {
  json content = json::array();
  content.push_back(
      text(fmt::format("Paragraph {} explains how TList<T> & friends keep items ", n)));
  content.push_back(text("in order", true));
  content.push_back({{"type", "code"}, {"code", fmt::format("Items[{}] := nil;", n)}});
  content.push_back(
      {{"type", "link"},
       {"target", {{"type", "href"}, {"href", fmt::format("System.Classes.TList{}.html", n)}}},
       {"content", json::array({text("see also")})}});
  return {{"type", "paragraph"}, {"content", content}};
}

// The remainder picks the kind: 0 heading, 1 paragraph, 2 code, 3 list, 4 table. The page's 200
// blocks thus hold 40 of each; block(12) is code, since 12 % 5 is 2.
json block(int n) {
  switch (n % 5) {
  case 0:
    // page_data repeats this id format in its outline, whose links point here, so the two must
    // stay the same.
    return {{"type", "heading"},
            {"level", 2},
            {"title", json::array({text(fmt::format("Section {}", n))})},
            {"attrs", {{"id", fmt::format("section-{}", n)}}}};
  case 1: return paragraph(n);
  case 2:
    // Even n gives a null language, odd n delphi: block 2 renders as language-text through the
    // template's `or`, block 7 as language-delphi.
    return {
        {"type", "code"},
        {"language", n % 2 ? json("delphi") : json(nullptr)},
        {"code",
         fmt::format(
             "procedure TForm1.Button{}Click(Sender: TObject);\nbegin\n  if A < B then Exit;\nend;",
             n)}};
  case 3: {
    json items = json::array();
    for (int i = 0; i < 4; ++i)
      items.push_back({{"content", json::array({text(fmt::format("item {}.{}", n, i))})}});
    return {{"type", "unordered_list"}, {"items", items}};
  }
  // Each of the nine cells holds a whole paragraph block, which sends the template back through
  // render_blocks. The number keeps cells apart: in block 4, r = 2 and c = 1 give paragraph 47,
  // and block 9 starts at 90.
  default: {
    json rows = json::array();
    for (int r = 0; r < 3; ++r) {
      json cells = json::array();
      for (int c = 0; c < 3; ++c)
        cells.push_back({{"content", json::array({paragraph(n * 10 + r * 3 + c)})}});
      rows.push_back({{"cells", cells}});
    }
    return {{"type", "table"}, {"header", nullptr}, {"rows", rows}};
  }
  }
}

json page_data() {
  json blocks = json::array();
  json outline = json::array();
  for (int n = 0; n < kPageBlocks; ++n) {
    blocks.push_back(block(n));
    // Must select the same n as the heading case of block, or outline links would have no target.
    // It holds for 0, 5, 10 up to 195: 40 entries.
    if (n % 5 == 0)
      outline.push_back({{"id", fmt::format("section-{}", n)},
                         {"title", fmt::format("Section {}", n)},
                         {"href", fmt::format("#section-{}", n)}});
  }
  // Only the first crumb has an href; the other two get # from the layout's default filter.
  json crumbs = json::array({{{"title", "Home"}, {"href", "index.html"}},
                             {{"title", "System.Classes"}, {"uid", "System.Classes"}},
                             {{"title", "TList<T>"}}});
  return {{"uid", "System.Classes.TList`1"},
          {"slug", "tlist-1"},
          {"title", "TList<T> Class"},
          {"summary", "A list of items of type T."},
          {"breadcrumb", {{"items", crumbs}}},
          {"outline", {{"items", outline}}},
          {"content", {{"template", "Conceptual"}, {"content", blocks}}},
          {"toc_path", "toc/System.Classes.js"},
          {"toc_key", "System.Classes"},
          {"search_index_path", "toc/search-index.js"},
          {"site", {{"title", "Sample Docs"}, {"url", "index.html"}, {"footer", nullptr}}}};
}

json toc_data() {
  // 20 units x 20 types x 24 members, plus the units and types: 10,020 nodes.
  constexpr int kUnits = 20, kTypes = 20,
                kMembers = (kTocNodes - kUnits - kUnits * kTypes) / (kUnits * kTypes);
  // kMembers is (10000 - 20 - 400) / 400, and integer division cuts 9580 / 400 to 23. The loops
  // thus build 9,200 members, 400 types and 20 units: 9,620 nodes.
  json units = json::array();
  for (int u = 0; u < kUnits; ++u) {
    json types = json::array();
    for (int t = 0; t < kTypes; ++t) {
      json members = json::array();
      for (int m = 0; m < kMembers; ++m) {
        json member = {{"title", fmt::format("Member{}", m)},
                       {"uid", fmt::format("Unit{}.TType{}.Member{}", u, t, m)}};
        // Members 0, 3, 6 up to 21 get no href, 8 of the 23, so the template's `item.href is
        // defined` goes both ways.
        if (m % 3)
          member["href"] = fmt::format("Unit{}.TType{}.Member{}.html", u, t, m);
        members.push_back(member);
      }
      types.push_back({{"title", fmt::format("TType{}", t)},
                       {"uid", fmt::format("Unit{}.TType{}", u, t)},
                       {"href", fmt::format("Unit{}.TType{}.html", u, t)},
                       {"children", members}});
    }
    units.push_back({{"title", fmt::format("Unit{}", u)},
                     {"uid", fmt::format("Unit{}", u)},
                     {"href", fmt::format("Unit{}.html", u)},
                     {"children", types}});
  }
  return {{"toc_key", "toc-packages"}, {"path", "toc/toc-packages.js"}, {"items", units}};
}

} // namespace

BenchInputs make_bench_inputs() {
  BenchInputs in;
  in.page_templates = {{"layout.html", kLayout}, {"blocks.html.jinja", kBlocks}};
  in.page_entry = "layout.html";
  in.page_data = page_data();
  in.toc_template = kToc;
  in.toc_data = toc_data();
  return in;
}

} // namespace template_jinja::bench
