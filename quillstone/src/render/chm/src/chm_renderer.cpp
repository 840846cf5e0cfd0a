/*
 * Turns a finished set of HTML pages into one CHM file by writing a project and a contents file
 * next to the pages and running the help compiler on them. The public entry point gathers its
 * settings from the build's input and the environment, then hands them to the overload that does
 * the work. That overload goes strictly forward: templates, compiler lookup, a last check of the
 * output, the compiler itself, then the test of its result. Each step returns its error at once,
 * and progress is reported through the events callback. A dry run takes the same path up to the
 * point where the earlier output would be moved.
 */
#include "quillstone/render/chm/chm_renderer.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "support/log.h"
#include "quillstone/docgen/canceled.h"
#include "quillstone/render/chm/chm_output.h"
#include "quillstone/render/chm/help_compiler.h"
#include "quillstone/workspace/workspace.h"

namespace quillstone::render::chm {
namespace {

using docgen::DocgenEvent;
using kestrine::Error;
using kestrine::Result;
using Clock = std::chrono::steady_clock;

// "a.chm" gives ".", "/a.chm" gives "/" and "/out/a.chm" gives "/out"; the root needs its own
// case, since cutting at the slash would leave an empty path.
std::string_view folder_of(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos)
    return ".";
  return slash == 0 ? std::string_view("/") : path.substr(0, slash);
}

std::string_view name_of(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::unique_ptr<docgen::OutputFs> output_layer(std::string root, bool dry_run) {
  if (dry_run)
    return std::make_unique<docgen::DryRunFs>(std::move(root));
  return std::make_unique<docgen::DiskFs>(std::move(root));
}

// A variable that is set but empty still yields a value, so it counts as a choice of compiler.
std::optional<std::string> hhc_tool_variable() {
  const char *value = std::getenv(std::string(kHhcToolVariable).c_str());
  return value ? std::optional<std::string>(value) : std::nullopt;
}

} // namespace

ChmRenderer::ChmRenderer(std::string output_file, std::string page_folder)
    : output_file_(std::move(output_file)), page_folder_(std::move(page_folder)) {}

Result<docgen::ChmStat> ChmRenderer::render(std::span<const std::string> files,
                                            const docgen::RenderInput &input) {
  // The null registry makes the other overload fall back to the process's own registry; a caller
  // of that overload can pass another one.
  ChmInput chm{
      .toc = input.toc,
      .title = input.workspace.project().title,
      .fs = input.fs,
      .events = input.events,
      .interrupt = input.interrupt,
      .dry_run = input.dry_run,
      .installation_root = input.installation_root,
      .hhc_tool = hhc_tool_variable(),
      .registry = nullptr,
  };
  return render(files, chm);
}

Result<void> ChmRenderer::check_output(std::span<const std::string> inputs) const {
  return check_output_file(output_file_, inputs);
}

Result<docgen::ChmStat> ChmRenderer::render(std::span<const std::string> files,
                                            const ChmInput &input) const {
  if (docgen::interrupted(input.interrupt))
    return std::unexpected(docgen::canceled());
  auto start = Clock::now();
  input.events(DocgenEvent::CompilingChm{});

  // The CHM file's folder lies outside the page folder that the build's layer is rooted
  // at: a layer of the same kind is rooted there.
  if (auto made =
          output_layer(std::string(folder_of(output_file_)), input.dry_run)->create_dir_all("");
      !made)
    return std::unexpected(made.error());

  ProjectFileNames names = project_file_names(output_file_, page_folder_);
  std::unique_ptr<docgen::OutputFs> own_pages;
  const docgen::OutputFs *pages = &input.fs;
  // The two project files are written by bare name, relative to a layer's root. When the build's
  // layer is rooted elsewhere, a second one rooted at the page folder is needed, and `own_pages`
  // keeps it alive while `pages` points to it.
  if (input.fs.root() != page_folder_) {
    own_pages = output_layer(page_folder_, input.dry_run);
    pages = own_pages.get();
  }

  // The first page becomes the default topic, so a table of contents without a URL is refused
  // before either project file is written.
  const docgen::TocNode *first = find_first_toc_node_with_url(input.toc.nodes);
  if (!first)
    return kestrine::fail("The CHM output needs a table of contents with at least one page");
  // The contents file goes in by bare name, as it lies in the same folder as the project file that
  // refers to it.
  auto data = project_data(input.title, output_file_, name_of(names.contents), *first->url, files);
  if (!data)
    return std::unexpected(data.error());

  auto project = templates_.project(*data);
  if (!project)
    return std::unexpected(project.error());
  if (auto written = pages->write(name_of(names.project), *project); !written)
    return std::unexpected(written.error());
  input.events(DocgenEvent::CreatedChmProject{names.project});

  auto contents = templates_.contents(input.toc);
  if (!contents)
    return std::unexpected(contents.error());
  if (auto written = pages->write(name_of(names.contents), *contents); !written)
    return std::unexpected(written.error());
  input.events(DocgenEvent::CreatedChmContents{names.contents});

  const kestrine::platform::Registry &registry =
      input.registry ? *input.registry : kestrine::platform::process_registry();
  auto compiler = find_help_compiler(input.hhc_tool, registry, input.installation_root);
  if (!compiler)
    return std::unexpected(compiler.error());
  kestrine::log::debug(kLogTarget, "hhc.exe: {}", *compiler);
  // The lookup can return a path from the environment or the registry without testing it, so
  // existence is checked here. This comes before the dry-run exit, so a dry run reports a missing
  // compiler too.
  struct stat attributes {};
  if (::stat(compiler->c_str(), &attributes) != 0)
    return kestrine::fail("Failed to locate the CHM compiler: '{}'", *compiler);

  // Shared by the dry run, which passes a size of 0, and the real one; the duration counts from
  // before the output folder was created.
  auto finished = [&](uint64_t size) {
    docgen::ChmStat stat{output_file_, size, Clock::now() - start};
    input.events(DocgenEvent::CreatedChm{*compiler, names.project, stat});
    return stat;
  };
  // Checked again here: the pages written since may have taken the output's name.
  if (auto replaceable = check_output_file(output_file_, {}); !replaceable)
    return std::unexpected(replaceable.error());
  if (input.dry_run)
    return finished(0);

  // From here to discard(), an early return destroys `previous`, which removes what the compiler
  // wrote and puts the earlier file back.
  auto previous = PreviousOutput::set_aside(output_file_);
  if (!previous)
    return std::unexpected(previous.error());
  auto ran = run_help_compiler(
      *compiler, names.project,
      [&](std::string_view line) { input.events(DocgenEvent::Message{std::string(line)}); },
      input.interrupt);
  if (!ran)
    return std::unexpected(ran.error());
  // A successful exit code alone is not accepted: the output must exist and start with the
  // signature.
  if (auto compiled = check_compiled_file(output_file_); !compiled)
    return std::unexpected(compiled.error());

  std::error_code ec;
  uint64_t size = std::filesystem::file_size(output_file_, ec);
  if (ec)
    return std::unexpected(Error::format("Failed to read the size of {}", output_file_)
                               .caused_by(Error(ec.message())));
  // Comes after the last step that can fail, because the earlier file cannot be brought back
  // afterwards.
  previous->discard();
  return finished(size);
}

} // namespace quillstone::render::chm
