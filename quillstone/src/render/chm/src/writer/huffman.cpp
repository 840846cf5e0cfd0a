/*
 * Builds length-limited Huffman code lengths from symbol counts, then turns such lengths into the
 * code values to write. The encoder calls both in that order for a table and sends only the
 * lengths, so the numbering must follow a fixed rule that a reader can repeat.
 */
#include "huffman.h"

#include <algorithm>
#include <vector>

namespace quillstone::render::chm {

void huffman_lengths(const uint32_t *freq, int n, int limit, uint8_t *lengths) {
  std::vector<uint32_t> weight(freq, freq + n);
  int used =
      static_cast<int>(std::count_if(weight.begin(), weight.end(), [](uint32_t w) { return w; }));
  for (int s = 0; used < 2 && s < n; ++s)
    if (weight[s] == 0)
      weight[s] = 1, ++used;
  std::vector<int> leaves;
  std::vector<uint32_t> node_weight;
  std::vector<int> parent;
  for (;;) {
    leaves.clear();
    for (int s = 0; s < n; ++s)
      if (weight[s])
        leaves.push_back(s);
    std::stable_sort(leaves.begin(), leaves.end(),
                     [&](int a, int b) { return weight[a] < weight[b]; });
    int m = static_cast<int>(leaves.size());
    // Nodes 0..m-1 are the sorted leaves, m.. the inner nodes in the order they are made
    // (their weights never decrease), so two queues give the two lightest each time.
    node_weight.assign(2 * m - 1, 0);
    parent.assign(2 * m - 1, -1);
    for (int i = 0; i < m; ++i)
      node_weight[i] = weight[leaves[i]];
    int next_leaf = 0, next_inner = m, made = m;
    auto take = [&] {
      if (next_leaf < m &&
          (next_inner >= made || node_weight[next_leaf] <= node_weight[next_inner]))
        return next_leaf++;
      return next_inner++;
    };
    while (made < 2 * m - 1) {
      int a = take(), b = take();
      node_weight[made] = node_weight[a] + node_weight[b];
      parent[a] = parent[b] = made;
      ++made;
    }
    std::vector<int> depth(2 * m - 1, 0);
    int deepest = 0;
    // A parent is made after its children and so has the higher number; going down from the root
    // finds its depth already set.
    for (int i = 2 * m - 2; i >= 0; --i) {
      depth[i] = parent[i] < 0 ? 0 : depth[parent[i]] + 1;
      if (i < m)
        deepest = std::max(deepest, depth[i]);
    }
    if (deepest <= limit) {
      std::fill(lengths, lengths + n, 0);
      for (int i = 0; i < m; ++i)
        lengths[leaves[i]] = static_cast<uint8_t>(depth[i]);
      return;
    }
    // Halving evens out the weights and so flattens the next tree. Rounding up keeps a used symbol
    // at 1 or more: 1, 1, 2, 4, 8 become 1, 1, 1, 2, 4.
    for (uint32_t &w : weight)
      if (w)
        w = (w + 1) / 2;
  }
}

void canonical_codes(const uint8_t *lengths, int n, uint16_t *codes) {
  int count[17] = {};
  for (int s = 0; s < n; ++s)
    ++count[lengths[s]];
  // Unused symbols must not shift the first code. Lengths 2, 1, 2 give the codes 10, 0 and 11 in
  // binary.
  count[0] = 0;
  uint32_t next[17] = {};
  uint32_t code = 0;
  for (int bits = 1; bits <= 16; ++bits) {
    code = (code + count[bits - 1]) << 1;
    next[bits] = code;
  }
  for (int s = 0; s < n; ++s)
    codes[s] = lengths[s] ? static_cast<uint16_t>(next[lengths[s]]++) : 0;
}

} // namespace quillstone::render::chm
