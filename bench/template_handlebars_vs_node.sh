#!/usr/bin/env bash
# Renders the Handlebars benchmark inputs (a 200-block page, "toc.js" and the HTML Help
# contents over a 10,000-node table of contents) with our engine and with handlebars.js
# in the same run, and prints the microseconds per render and their ratio.
#
#   bench/template_handlebars_vs_node.sh [BUILD_DIR]    (default: build)
#
# Needs the targets handlebars-probe and template_handlebars_bench, node, and the
# project's node_modules/ (npm ci).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
if [ ! -d node_modules/handlebars ]; then
  echo "node_modules/handlebars is missing; run 'npm ci' in the project root" >&2
  exit 1
fi
"$build/bin/handlebars-probe" bench-inputs "$tmp"
"$build/bin/template_handlebars_bench" --benchmark_format=json --benchmark_min_time=1 \
  >"$tmp/ours.json" 2>/dev/null
node bench/template_handlebars_node.js "$tmp" "$tmp/ours.json"
