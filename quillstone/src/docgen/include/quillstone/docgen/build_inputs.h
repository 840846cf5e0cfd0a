// The files a documentation build reads, which no output of it may replace.
//
//   build_inputs(workspace, images)
//     -> {"/docs/Sample.qsproj", "/docs/AcmeCore.dproj", "/docs/AcmeCore.dpk",
//         "/docs/Source/Acme.Geometry.Types.pas", "/docs/Source/Acme.inc", ...,
//         "/docs/Source/img/shape.png"}
#pragma once

#include <span>
#include <string>
#include <vector>

#include "kestrine/analysis/doc_render_options.h"

namespace quillstone::workspace {
class Workspace;
}

namespace quillstone::docgen {

/// The documentation project file, every project file and main source of `workspace`,
/// every source file its database has read (units and include files; call it after the
/// analysis) and the sources of `images`, each once, in that order. Reads no disk; runs
/// on the thread that owns the workspace.
std::vector<std::string> build_inputs(const workspace::Workspace &workspace,
                                      std::span<const kestrine::analysis::ImageRef> images);

} // namespace quillstone::docgen
