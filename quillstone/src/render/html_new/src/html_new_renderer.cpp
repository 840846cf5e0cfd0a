/*
 * Renders a whole HTML site through the output layer it is handed. It first prepares two template
 * environments, one for the pages and one for the table-of-contents scripts, then runs two strands
 * side by side: a spawned thread writes the scripts and the search index, while the calling thread
 * writes the theme files, copies the resources, writes the licence notices and hands the pages to
 * the page workers. Both strands use locals of the render by reference, so the channel scope joins
 * them before those locals go. A failed write or copy is reported as an event and the render goes
 * on; cancellation, a broken template setup or a theme folder that cannot be made ends it with an
 * error.
 */
#include "quillstone/render/html_new/html_new_renderer.h"

#include <chrono>

#include <fmt/format.h>

#include "channel/scope.h"
#include "support/fatal.h"
#include "support/path_join.h"
#include "quillstone/docgen/canceled.h"
#include "quillstone/render/html_new/learn_assets.h"
#include "quillstone/render/html_new/stored_templates.h"
#include "quillstone/render/html_new/template_env.h"
#include "quillstone/render/html_new/toc_scripts.h"
#include "quillstone/render/render_run.h"
#include "quillstone/render/template_values.h"
#include "quillstone/workspace/workspace.h"

namespace quillstone::render::html_new {
namespace {

constexpr std::string_view kIndexPage = "index.html";

Site site_of(const manifest::DocProject &project) {
  Site site{project.title, std::string(kIndexPage), std::nullopt};
  // Either field is enough for a footer, so a class without text still gives one. With both empty
  // the footer stays absent, which a template can tell from an empty one.
  if (!project.footer_html.empty() || !project.footer_class.empty())
    site.footer = FooterOptions{project.footer_class,
                                manifest::expand_placeholders(project, project.footer_html)};
  return site;
}

// The page environment with the given template texts: the stored ones, or a test's.
kestrine::Result<std::unique_ptr<template_jinja::Environment>>
page_env(const docgen::RenderInput &input, const LearnRendererOptions &options) {
  if (!options.template_text)
    return load_template_env(input.sym_urls, options.version);
  // The same environment, with the texts taken from the test's source.
  auto env = load_template_env(input.sym_urls, options.version);
  if (!env)
    return env;
  // The stored texts are already in the environment at this point, so each text here takes the
  // place of the stored one under the same name. An error from the test's source ends the render
  // just as a broken stored template does.
  for (std::string_view name : kStoredTemplates) {
    auto text = options.template_text(name);
    if (!text)
      return std::unexpected(text.error());
    if (auto added = (*env)->add_template(std::string(name), *text); !added)
      return std::unexpected(added.error());
  }
  return env;
}

// Whether a relative path has a component other than "" and ".".
bool names_a_file(std::string_view path) {
  // The bound is `<=`, so the part after a trailing separator is looked at too and the loop ends
  // one step later. For "./" the parts are "." and "", and the answer is false; for "./a" the
  // second part is "a" and the answer is true. A ".." counts as a name here, since leaving the
  // folder is judged separately by the caller.
  for (size_t i = 0; i <= path.size();) {
    size_t j = path.find_first_of("/\\", i);
    if (j == std::string_view::npos)
      j = path.size();
    std::string_view part = path.substr(i, j - i);
    if (!part.empty() && part != ".")
      return true;
    i = j + 1;
  }
  return false;
}

// Copies one resource to its path below the output folder. A path that names no file is
// reported as having no parent folder, one that would leave the output folder as a failed
// copy naming it; a folder that cannot be made is reported and the copy still tried.
void copy_resource(const docgen::RenderInput &input, const std::string &output_dir,
                   const docgen::Resource &resource) {
  std::string_view relative = resource.path;
  if (!names_a_file(relative)) {
    input.events(
        docgen::DocgenEvent::Error{fmt::format("Expect parent dir for the resource path '{}'.",
                                               kestrine::join_path(output_dir, resource.path))});
    return;
  }
  // Checked before any folder is made, so a refused path leaves no trace in the output.
  if (auto destination = docgen::confined_output_path(output_dir, relative); !destination) {
    report(input, kestrine::Error::format("Failed to copy file from {} to {}.", resource.source,
                                          kestrine::join_path(output_dir, resource.path))
                      .caused_by(std::move(destination.error())));
    return;
  }
  // Both separators count, as in names_a_file: "resources\deep\b.png" asks for the folder
  // "resources\deep". A bare file name has no folder to make, because render has already made the
  // output folder itself.
  size_t slash = relative.find_last_of("/\\");
  if (slash != std::string_view::npos)
    if (auto made = input.fs.create_dir_all(relative.substr(0, slash)); !made)
      report(input, made.error());
  if (auto copied = input.fs.copy(resource.source, resource.path); !copied)
    report(input, copied.error());
}

} // namespace

HtmlNewRenderer::HtmlNewRenderer(std::string output_dir, LearnRendererOptions options)
    : assets_(kLearnAssetPaths.begin(), kLearnAssetPaths.end()), output_dir_(std::move(output_dir)),
      options_(std::move(options)) {}

// The templates are set up before the first event and the first folder, so a template that cannot
// be loaded ends the render with nothing written. Errors returned from here end the render; those
// passed to report do not.
kestrine::Result<docgen::HtmlStat> HtmlNewRenderer::render(const docgen::RenderInput &input) {
  auto env = page_env(input, options_);
  if (!env)
    return std::unexpected(
        kestrine::Error("Failed to initialize template engine.").caused_by(std::move(env.error())));
  std::optional<template_jinja::Template> layout = (*env)->get_template(kLayoutTemplate);
  KESTRINE_ASSERT(layout.has_value(), "the page environment lacks layout.html");

  // The script template gets an environment of its own, without the page functions and the version
  // global, and with the default escaping rather than the choice by template name.
  template_jinja::Environment toc_env(toc_env_settings());
  if (auto added = toc_env.add_template(std::string(kTocScriptTemplateName), toc_script_template());
      !added)
    return std::unexpected(added.error());
  std::optional<template_jinja::Template> toc_template =
      toc_env.get_template(kTocScriptTemplateName);
  KESTRINE_ASSERT(toc_template.has_value(), "the TOC environment lacks toc.js");

  // Timing starts after the template setup, so the elapsed time covers only the writing of the
  // site.
  auto start = std::chrono::steady_clock::now();
  input.events(docgen::DocgenEvent::CompilingHtml{});
  const docgen::OutputFs &fs = input.fs;
  // The empty path stands for the output folder itself.
  if (auto made = fs.create_dir_all(""); !made)
    return std::unexpected(made.error());

  const manifest::DocProject &project = input.workspace.project();
  Site site = site_of(project);
  if (interrupted(input))
    return std::unexpected(docgen::canceled());
  // The page workers add to this from several threads. It is read only after the scope below has
  // joined them.
  std::atomic<uint64_t> written{0};

  // Table-of-contents scripts and the search index, made on a thread of their own beside
  // the theme files, the resources and the pages, none of which reads them. A failed
  // render is reported, and what it made is written.
  (void)fs.create_dir_all(kTocFolder); // a failure shows at the writes below
  // Runs on the spawned thread and does not look at the interrupt flag, so a canceled render still
  // writes all its scripts. One buffer serves every script and is cleared for each, which keeps
  // its memory between turns.
  auto write_scripts = [&] {
    std::map<std::string, TocScriptContext> scripts = toc_script_table(input.toc.nodes);
    std::string buffer;
    buffer.reserve(kTocBufferBytes);
    for (const auto &[key, script] : scripts) {
      buffer.clear();
      if (auto rendered = toc_template->render(to_template_value(script), buffer); !rendered)
        report(input, rendered.error());
      if (auto wrote = fs.write(script.path, buffer); !wrote)
        report(input, wrote.error());
    }
    if (auto wrote = fs.write(kSearchIndexPath, search_index_script(input.search_index)); !wrote)
      report(input, wrote.error());
  };

  // Cancellation is looked at before each theme file and each resource, and again by the page
  // workers. Files written before that stay where they are.
  auto rest = [&]() -> kestrine::Result<void> {
    for (const std::string &asset : assets_) {
      if (interrupted(input))
        return std::unexpected(docgen::canceled());
      std::string destination = kestrine::join_path(kStaticFolder, asset);
      // The joined path has at least the slash after the static folder, so rfind finds one:
      // "static/css/learn.css" gives the folder "static/css".
      if (auto made = fs.create_dir_all(destination.substr(0, destination.rfind('/'))); !made)
        return std::unexpected(made.error());
      std::optional<EmbeddedFile> file = LearnAssets::get(asset);
      KESTRINE_ASSERT(file.has_value(), "a theme file of the table is missing");
      if (auto wrote = fs.write(destination, file->bytes); !wrote)
        report(input, wrote.error());
    }

    for (const docgen::Resource &resource : input.resources) {
      if (interrupted(input))
        return std::unexpected(docgen::canceled());
      copy_resource(input, output_dir_, resource);
    }

    if (auto wrote = fs.write(kLicencesFile, learn_licence_notices()); !wrote)
      report(input, wrote.error());

    PageRenderState state{input, *layout, site, written, options_.before_page};
    return run_page_workers(state, input.toc.nodes);
  };

  // The scripts are joined whatever `rest` returned, so even a canceled render waits for that
  // thread. A fault on it goes to fatal_fault and is not turned into a failed result.
  kestrine::Result<void> done = channel::scope([&](channel::Scope &scope) {
    auto scripts = scope.spawn(write_scripts);
    kestrine::Result<void> result = rest();
    if (auto ended = scripts.join(); !ended)
      kestrine::fatal_fault("TOC script writer ended by a fault: " + ended.error().message);
    return result;
  });
  if (!done)
    return std::unexpected(done.error());

  // All threads have ended here, so the page count is final. A canceled render returns before this
  // and sends no CreatedHtml event.
  docgen::HtmlStat stat;
  stat.index_path = kestrine::join_path(output_dir_, kIndexPage);
  stat.elapsed = std::chrono::steady_clock::now() - start;
  input.events(docgen::DocgenEvent::CreatedHtml{stat.index_path, stat.elapsed, written.load()});
  return stat;
}

} // namespace quillstone::render::html_new
