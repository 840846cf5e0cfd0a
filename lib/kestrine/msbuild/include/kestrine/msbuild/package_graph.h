// The dependency graph of a project group's packages.
//
// Every project contributes its package and an edge to each package it depends on. An
// edge's flag `dependent_not_package` is true when the depending project's main source
// is not a package source (.dpk, .dpkw), that is a program or another kind of file:
//
//   App.dpr  -> {Core, Ui}    edges App->Core, App->Ui with the flag true
//   Ui.dpk   -> {Core}        edge  Ui->Core with the flag false
//
// The database's query reads its inputs and calls `build_package_dep_graph`; the
// function itself touches nothing else.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "kestrine/msbuild/graph_map.h"

namespace kestrine::msbuild {

/// Whether a main source path names a package source (".dpk" or ".dpkw", any case).
bool is_package_main_source(std::string_view path);

struct PackageEdge {
  bool dependent_not_package = false;
  friend bool operator==(const PackageEdge &, const PackageEdge &) = default;
};

template <class Package> using PackageDepGraph = GraphMap<Package, PackageEdge>;

/// What the graph needs of one project of the group.
template <class Package> struct GroupProjectPackages {
  Package package;
  std::string_view main_source_path;
  std::vector<Package> dependencies; // in order
};

/// The graph of the projects in group order.
template <class Package>
PackageDepGraph<Package>
build_package_dep_graph(std::span<const GroupProjectPackages<Package>> projects) {
  PackageDepGraph<Package> graph;
  for (const auto &project : projects) {
    PackageEdge edge{!is_package_main_source(project.main_source_path)};
    graph.add_node(project.package);
    for (const Package &dep : project.dependencies) {
      graph.add_node(dep);
      graph.add_edge(project.package, dep, edge);
    }
  }
  return graph;
}

} // namespace kestrine::msbuild
