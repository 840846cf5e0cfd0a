// `kestrine-probe page (--uid ID | --all) [--values] MANIFEST.qsproj`: loads the
// documentation project, analyses it and builds its learn-theme table of contents as a
// build does, then makes the page of the topic whose id is ID and prints its page model
// as JSON (with --values: the template values of its page context, maps in the order a
// template iterates them):
//
//   kestrine-probe page --uid Acme.Geometry.Shapes.TShape examples/sample/Sample.qsproj
//   {"uid": "Acme.Geometry.Shapes.TShape", "slug": "TShape", "title": "TShape Class", ...}
//
// With --all it makes the page of every topic, converts every section of every
// documentation comment on the way, and prints one line of counts:
// "pages N, documented N, comment errors N, section errors N"; a comment error is a
// comment that does not parse, a section error a section whose content fails (a list
// without or with an unknown type). Exit status 1 when the project cannot be loaded, the
// topic is not found or --all met an error, 2 on a usage error.
#include <cstdio>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "commands.h"
#include "kestrine/analysis/symbol_metadata.h"
#include "kestrine/parser/parse_queries.h"
#include "probe_args.h"
#include "topic_pages.h"
#include "quillstone/docgen/analyze_projects.h"
#include "quillstone/docgen/toc_builder_new.h"
#include "quillstone/manifest/load.h"
#include "quillstone/render/html_new/page_workers.h"
#include "quillstone/content/model_json.h"
#include "quillstone/render/template_values.h"
#include "quillstone/transform/topic_transform.h"
#include "quillstone/markup/xml_chars.h"
#include "quillstone/transform/xmldoc_content.h"
#include "quillstone/workspace/workspace.h"
#include "xml_tree/parse.h"

namespace {

using nlohmann::ordered_json;
namespace analysis = kestrine::analysis;
namespace docgen = quillstone::docgen;
namespace types = kestrine::types;
namespace topic_pages = kestrine::probe::topic_pages;

// A template value as JSON, maps in their iteration order.
ordered_json value_json(const template_jinja::Value &v) {
  using template_jinja::Kind;
  switch (v.kind()) {
  case Kind::None: return nullptr;
  case Kind::Bool: return v.as_bool();
  case Kind::Int: return v.as_int();
  case Kind::Float: return v.as_float();
  case Kind::String: return v.as_string();
  case Kind::List: {
    ordered_json out = ordered_json::array();
    for (const auto &item : v.as_list())
      out.push_back(value_json(item));
    return out;
  }
  case Kind::Map: {
    ordered_json out = ordered_json::object();
    for (const auto &[key, item] : v.as_map().entries())
      out[key] = value_json(item);
    return out;
  }
  default: return "<" + std::string(template_jinja::kind_name(v)) + ">";
  }
}

struct Counts {
  size_t pages = 0, documented = 0, comment_errors = 0, section_errors = 0;
};

// Converts every section of an item's comment, as the page does, counting failures.
void check_comment(const analysis::ItemMetadata &item, Counts &counts) {
  if (!item.documentation)
    return;
  ++counts.documented;
  auto replaced = quillstone::markup::replace_xml_illegal_chars(*item.documentation);
  auto elements =
      xml_tree::parse_elements(replaced ? std::string_view(replaced->text) : *item.documentation);
  if (!elements) {
    ++counts.comment_errors;
    std::fprintf(stderr, "%s: %s\n", item.documentation_id.c_str(),
                 elements.error().display().c_str());
    return;
  }
  for (const xml_tree::Element &e : *elements)
    if (auto blocks = quillstone::transform::xmldoc::blocks(e.children); !blocks) {
      ++counts.section_errors;
      std::fprintf(stderr, "%s <%s>: %s\n", item.documentation_id.c_str(),
                   std::string(e.name.view()).c_str(), blocks.error().display().c_str());
    }
}

} // namespace

int run_page_command(int argc, char **argv) {
  std::string manifest, uid;
  bool all = false, values = false;
  CLI::App app{"Print the page model of one topic as JSON", "kestrine-probe page"};
  auto *uid_option = app.add_option("--uid", uid, "the topic's id (the page uid)");
  app.add_flag("--all", all, "make every page and print counts")->excludes(uid_option);
  app.add_flag("--values", values, "print the template values of the page context instead");
  app.add_option("MANIFEST", manifest, "the .qsproj file")->required();
  if (int status = kestrine::probe::parse_probe_args(app, argc, argv); status >= 0)
    return status;
  if (!all && uid.empty()) {
    std::fprintf(stderr, "error: give --uid ID or --all\n");
    return 2;
  }

  auto loaded = quillstone::manifest::load_project(manifest);
  if (!loaded) {
    std::fprintf(stderr, "error: %s\n", loaded.error().display_chain().c_str());
    return 1;
  }
  auto workspace =
      quillstone::workspace::Workspace::create(std::move(loaded->project), loaded->path);
  if (!workspace) {
    std::fprintf(stderr, "error: %s\n", workspace.error().display_chain().c_str());
    return 1;
  }
  analysis::Analysis snapshot = workspace->analysis();
  auto analyzed = docgen::analyze_projects(
      snapshot, *workspace, /*allow_cref_unresolved=*/false, [](docgen::DocgenEvent) {}, nullptr);
  if (!analyzed) {
    std::fprintf(stderr, "error: %s\n", analyzed.error().display_chain().c_str());
    return 1;
  }
  analyzed->options.set_learn_theme(true);
  const quillstone::manifest::DocProject &project = workspace->project();
  docgen::TocBuild toc = docgen::toc_builder_new::build(snapshot, project, analyzed->options);

  uint16_t word = quillstone::render::page_options_word(project);
  analysis::MetadataOptions options(analyzed->options, analyzed->base_types, analyzed->member_impls,
                                    (word & analysis::metadata_bits::kOverrides) != 0);
  kestrine::db::Database &db = snapshot.db();

  if (all) {
    Counts counts;
    topic_pages::walk(toc.nodes, [&](const docgen::TocNode &node) {
      std::optional<analysis::SymbolMetadata> m = topic_pages::metadata(options, db, node, word);
      if (!m)
        return false;
      check_comment(m->item, counts);
      for (const analysis::OverloadMetadata &o : m->overloads)
        if (m->overloads.size() >= 2)
          check_comment(o.item, counts);
      quillstone::transform::delphi::build_page(std::move(*m), toc.sym_urls.slugs);
      ++counts.pages;
      return false;
    });
    fmt::print("pages {}, documented {}, comment errors {}, section errors {}\n", counts.pages,
               counts.documented, counts.comment_errors, counts.section_errors);
    return counts.comment_errors + counts.section_errors == 0 ? 0 : 1;
  }

  std::optional<quillstone::render::Page> page;
  topic_pages::walk(toc.nodes, [&](const docgen::TocNode &node) {
    if (node.id != uid)
      return false;
    if (std::optional<analysis::SymbolMetadata> m = topic_pages::metadata(options, db, node, word))
      page = quillstone::transform::delphi::build_page(std::move(*m), toc.sym_urls.slugs);
    return page.has_value();
  });
  if (!page) {
    std::fprintf(stderr, "error: no topic with the id '%s'\n", uid.c_str());
    return 1;
  }
  ordered_json out;
  if (values) {
    quillstone::render::Site site{project.title, std::nullopt, std::nullopt};
    if (!project.footer_html.empty())
      site.footer = quillstone::render::FooterOptions{
          project.footer_class,
          quillstone::manifest::expand_placeholders(project, project.footer_html)};
    quillstone::render::PageContext context{&*page, std::nullopt, std::nullopt, std::nullopt,
                                            &site};
    out = value_json(quillstone::render::to_template_value(context));
  } else {
    out = quillstone::render::json_of(*page);
  }
  std::fputs(out.dump(1, ' ', false, ordered_json::error_handler_t::replace).c_str(), stdout);
  std::fputc('\n', stdout);
  return 0;
}
