/*
 * Checks how build_package_dep_graph turns project entries (an id, a main source, the ids used)
 * into ordered nodes and flagged edges. Nodes and edges are compared as ordered lists, so a change
 * of order fails as well as a change of content.
 */
#include "kestrine/msbuild/package_graph.h"

#include <gtest/gtest.h>

namespace kestrine::msbuild {
namespace {

using Projects = std::vector<GroupProjectPackages<int>>;
using Edge = PackageDepGraph<int>::Edge;

PackageDepGraph<int> build(const Projects &projects) {
  return build_package_dep_graph<int>(std::span<const GroupProjectPackages<int>>(projects));
}

TEST(PackageGraph, EmptyGroup) {
  auto graph = build({});
  EXPECT_TRUE(graph.nodes().empty());
  EXPECT_TRUE(graph.edges().empty());
}

TEST(PackageGraph, ProgramsAndPackages) {
  // 1 = App.dpr -> 2, 3; 2 = Ui.DPK -> 3, 2 (itself); 4 = Tool.dpkw alone; 5 = Lib.pas -> 3
  auto graph = build({{1, "src\\App.dpr", {2, 3}},
                      {2, "Ui.DPK", {3, 2}},
                      {4, "Tool.dpkw", {}},
                      {5, "Lib.pas", {3, 3}}});
  EXPECT_EQ(graph.nodes(), (std::vector<int>{1, 2, 3, 4, 5}));
  // The flag follows the project an edge leaves: false for 2, whose main source is Ui.DPK, true
  // for 1 and 5. The edge from 2 to itself stays, and the two uses of 3 by project 5 fold into
  // one.
  EXPECT_EQ(graph.edges(),
            (std::vector<Edge>{
                {1, 2, {true}}, {1, 3, {true}}, {2, 3, {false}}, {2, 2, {false}}, {5, 3, {true}}}));
}

TEST(PackageGraph, RepeatedEdgeKeepsPlaceAndTakesLastFlag) {
  auto graph = build({{1, "A.dpk", {2}}, {3, "B.dpr", {2}}, {1, "A.dpr", {2}}});
  EXPECT_EQ(graph.nodes(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(graph.edges(), (std::vector<Edge>{{1, 2, {true}}, {3, 2, {true}}}));
  EXPECT_FALSE(is_package_main_source("x.dpkx"));
  // A leading dot starts a name, not an extension.
  EXPECT_FALSE(is_package_main_source(".dpk"));
}

} // namespace
} // namespace kestrine::msbuild
