// The files a build copies beside its pages: the images its documentation comments name.
//
//   /// <summary>The outline <img src="img\shape.png"/>.</summary>     (in Shapes/Shapes.pas)
//   analysis: ImageRef{"/work/src/Shapes/img/shape.png", "resources/shape.png"}, and the
//             comment's src becomes "resources/shape.png"
//   collect_resources(options.images)
//     -> {Resource{"/work/src/Shapes/img/shape.png", "resources/shape.png"}}
//   the renderer: fs.copy("/work/src/Shapes/img/shape.png", "resources/shape.png")
//
// Where a resource may come from is settled when the comment is rendered: the
// src is taken relative to the folder of the unit's main file and must lie, links
// followed, in that folder or the folder of the project's main source; one that does not
// is a documentation warning ("Image source '../x.png' lies outside the project's
// folders") and is copied nowhere. Where it goes is settled by the renderers: `path` is
// joined below the output folder by `confined_output_path`, and a path that would leave
// it is an Error event naming it ("Output path leaves the output folder: ../x.png").
#pragma once

#include <span>
#include <string>
#include <vector>

#include "kestrine/analysis/doc_render_options.h"

namespace quillstone::docgen {

/// One file to copy into the site.
struct Resource {
  std::string source; ///< absolute path of the file to copy
  std::string path;   ///< its destination, relative to the output folder ("resources/a.png")
  friend bool operator==(const Resource &, const Resource &) = default;
};

/// The resources of a run from the images its comments named (`DocRenderOptions::images`,
/// one entry per reference): each destination once, in the order first named, with the
/// source it was first named with. An image whose target is the source itself (rendered
/// without a resources folder) is not a resource and is left out.
std::vector<Resource> collect_resources(std::span<const kestrine::analysis::ImageRef> images);

} // namespace quillstone::docgen
