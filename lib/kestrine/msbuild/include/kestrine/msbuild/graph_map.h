// A directed graph keyed by node value, with nodes and edges in insertion order.
//
//   GraphMap<int, bool> g;
//   g.add_edge(1, 2, true);   // adds nodes 1 and 2 when missing
//   g.add_edge(1, 2, false);  // same edge: the weight is replaced, the place kept
//   g.nodes()  -> {1, 2};  g.edges() -> {{1, 2, false}}
//
// `N` must be hashable by absl and cheap to copy (an id).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>

namespace kestrine::msbuild {

template <class N, class E> class GraphMap {
public:
  struct Edge {
    N from;
    N to;
    E weight;
    friend bool operator==(const Edge &, const Edge &) = default;
  };

  /// Adds `node` unless present; returns its index.
  size_t add_node(const N &node) {
    auto [it, inserted] = node_index_.try_emplace(node, nodes_.size());
    if (inserted)
      nodes_.push_back(node);
    return it->second;
  }

  /// Adds both ends and the edge; an existing edge keeps its place and takes `weight`.
  void add_edge(const N &from, const N &to, E weight) {
    add_node(from);
    add_node(to);
    auto [it, inserted] = edge_index_.try_emplace(std::pair{from, to}, edges_.size());
    if (inserted)
      edges_.push_back(Edge{from, to, std::move(weight)});
    else
      edges_[it->second].weight = std::move(weight);
  }

  const std::vector<N> &nodes() const { return nodes_; }
  const std::vector<Edge> &edges() const { return edges_; }

private:
  std::vector<N> nodes_;
  std::vector<Edge> edges_;
  absl::flat_hash_map<N, size_t> node_index_;
  absl::flat_hash_map<std::pair<N, N>, size_t> edge_index_;
};

} // namespace kestrine::msbuild
