// `kestrine-probe crefs [--allow CREF]... FILE...`: parses every `cref` attribute in
// the "///" comments of the given units and prints each one that fails, with its message:
//
//   Source/Base/Spring.pas:812: cref "TList<T>.Add(T": Expected RParen, got Eof
//
// The XML of a comment is read with the streaming reader, which reads on past
// malformed markup, so crefs of broken comments are checked too. A failing cref whose
// text (as written in the attribute) is given with --allow is a known fault of the
// units: it is printed, marked "(allowed)", and does not fail the run. The run ends with
// one line "files N, lines N, bytes N, crefs N, cref errors N, allowed N, MB/s X". Exit
// status 1 when a cref failed or a file could not be read, 2 for bad arguments.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "commands.h"
#include "doc_comment_blocks.h"
#include "probe_args.h"
#include "kestrine/platform/host_files.h"
#include "kestrine/xmldoc/cref.h"
#include "xml_tree/attribute_reader.h"
#include "xml_tree/unescape.h"
#include "xml_tree/xml_reader.h"

int run_crefs_command(int argc, char** argv) {
  using namespace kestrine;
  std::vector<std::string> files, allowed;
  CLI::App app{"Parse every cref of the units' comments", "kestrine-probe crefs"};
  app.add_option("--allow", allowed, "A known failing cref, as written in the attribute")
      ->allow_extra_args(false);
  app.add_option("FILE", files, "Source files")->required();
  if (int status = probe::parse_probe_args(app, argc, argv); status >= 0) return status;

  uint64_t n_files = 0, lines = 0, bytes = 0, crefs = 0, failed = 0, known = 0;
  bool unreadable = false;
  auto t0 = std::chrono::steady_clock::now();
  for (const std::string& path : files) {
    auto text = platform::read_host_file(path);
    if (!text) {
      fmt::print("{}\n", text.error().display());
      unreadable = true;
      continue;
    }
    ++n_files;
    bytes += text->size();
    for (char c : *text) lines += c == '\n';
    for (const probe::DocBlock& block : probe::doc_comment_blocks(*text)) {
      xml_tree::XmlReader reader(block.text);
      size_t line = block.first_line, counted = 0; // line of byte `counted`
      for (;;) {
        auto ev = reader.next();
        if (!ev) continue; // malformed markup: read on
        if (ev->kind == xml_tree::EventKind::Eof) break;
        if (ev->kind != xml_tree::EventKind::Start && ev->kind != xml_tree::EventKind::Empty)
          continue;
        xml_tree::AttributeReader attrs(ev->attributes_text(), ev->attributes_offset());
        for (auto attr = attrs.next(); attr && *attr; attr = attrs.next()) {
          if ((*attr)->key != "cref") continue;
          ++crefs;
          for (; counted < (*attr)->offset; ++counted) line += block.text[counted] == '\n';
          auto value = xml_tree::unescape((*attr)->raw_value);
          auto cref =
              value ? xmldoc::Cref::parse(*value) : std::unexpected(value.error().to_error());
          if (!cref) {
            bool is_known =
                std::find(allowed.begin(), allowed.end(), (*attr)->raw_value) != allowed.end();
            ++(is_known ? known : failed);
            fmt::print("{}:{}: cref \"{}\": {}{}\n", path, line, (*attr)->raw_value,
                       cref.error().display(), is_known ? " (allowed)" : "");
          }
        }
      }
    }
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  fmt::print("files {}, lines {}, bytes {}, crefs {}, cref errors {}, allowed {}, MB/s {:.1f}\n",
             n_files, lines, bytes, crefs, failed, known, secs > 0 ? bytes / secs / 1e6 : 0.0);
  return failed > 0 || unreadable ? 1 : 0;
}
