/*
 * Reads a help project and builds the help archive it describes. parse_help_project turns the
 * project text into a HelpProject. compile_help_file then gathers names from the default topic,
 * the file list and the pages of the contents file, reads them on several threads, and passes the
 * pages to the full-text index and the help tables before handing everything to
 * build_itsf_archive. File names are compared in lower case but kept in the spelling met first,
 * and their slashes are made uniform by archive_path. The sorted order of the pages gives the
 * topic numbers, which the index and the tables must share.
 */
#include "quillstone/render/chm/help_file_writer.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <limits>
#include <set>
#include <thread>
#include <unordered_set>

#include "fulltext_index.h"
#include "help_tables.h"
#include "kestrine/platform/host_files.h"
#include "quillstone/render/chm/itsf_archive.h"
#include "support/ascii.h"

namespace quillstone::render::chm {
namespace {

using kestrine::Result;

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char &c : out)
    c = kestrine::ascii_lower(c);
  return out;
}
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  return s;
}
// Only `s` is lowered, so `tail` must be passed in lower case.
bool ends_with_nocase(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && lowered(s.substr(s.size() - tail.size())) == tail;
}

// A path of the project, "\" read as "/", without "./" and leading "/".
std::string archive_path(std::string_view path) {
  std::string out(path);
  // Backslashes go first, so that ".\a.htm" is seen as "./a.htm" and ends up as "a.htm".
  std::replace(out.begin(), out.end(), '\\', '/');
  while (out.starts_with("./"))
    out.erase(0, 2);
  while (out.starts_with("/"))
    out.erase(0, 1);
  return out;
}

std::string decode_entities(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out.push_back(s[i]);
      continue;
    }
    size_t semi = s.find(';', i);
    // Without a semicolon within ten characters the "&" is plain text. Only the "&" is copied
    // here; the loop then copies what follows it as ordinary characters.
    if (semi == std::string_view::npos || semi - i > 10) {
      out.push_back('&');
      continue;
    }
    std::string_view name = s.substr(i + 1, semi - i - 1);
    uint32_t code = 0;
    bool known = true;
    if (name == "amp")
      code = '&';
    else if (name == "lt")
      code = '<';
    else if (name == "gt")
      code = '>';
    else if (name == "quot")
      code = '"';
    else if (name == "apos")
      code = '\'';
    else if (name.size() > 1 && name[0] == '#') {
      bool hex = name[1] == 'x' || name[1] == 'X';
      std::string_view digits = name.substr(hex ? 2 : 1);
      // The digits must be used up entirely: "#x41" gives 0x41, while "#12a", a lone "#x", zero
      // and values that overflow or pass 0x10FFFF leave the entity as written.
      auto [end, ec] =
          std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
      known = ec == std::errc() && end == digits.data() + digits.size() && !digits.empty() &&
              code > 0 && code < 0x110000;
    } else {
      known = false;
    }
    if (!known) {
      out.push_back('&');
      continue;
    }
    // Writes the code point as UTF-8 in one to four bytes. For 0xE9 the two-byte case gives 0xC0 |
    // 3 = C3 and 0x80 | 0x29 = A9.
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
    // Moves to the semicolon, which the loop's ++i then passes. Decoded text is not scanned again,
    // so "&amp;lt;" becomes "&lt;" and not "<".
    i = semi;
  }
  return out;
}

// True if a letter, followed only by letters, digits, "+", "." or "-", stands before the first
// colon: "mailto:x" has a scheme, "a/b:c.htm" has none because of the slash.
bool has_scheme(std::string_view url) {
  size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0)
    return false;
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!alpha(url[0]))
    return false;
  for (size_t i = 1; i < colon; ++i) {
    char c = url[i];
    if (!alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '.' && c != '-')
      return false;
  }
  return true;
}

// The bytes of a regular file, whatever its size (a pipe or folder put there is refused).
Result<std::string> read_whole(const std::string &path) {
  return kestrine::platform::read_regular_host_file(path, std::numeric_limits<uint64_t>::max());
}

// Only the last dot counts, so "out\Guide.v2.chm" gives "Guide.v2".
std::string base_name_without_extension(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

// The fields of a window definition: split at commas outside quotes and brackets.
std::vector<std::string> window_fields(std::string_view text) {
  // Starts with one empty field, so empty text still yields one field and empty places between
  // commas keep their position. Quotes are dropped but brackets kept, since window_entry looks for
  // them: "A, b",,[1,2,3,4] gives three fields, the second empty.
  std::vector<std::string> fields(1);
  bool quoted = false;
  int depth = 0;
  for (char c : text) {
    if (c == '"')
      quoted = !quoted;
    else if (!quoted && c == '[')
      ++depth, fields.back().push_back(c);
    else if (!quoted && c == ']')
      --depth, fields.back().push_back(c);
    else if (!quoted && depth == 0 && c == ',')
      fields.emplace_back();
    else
      fields.back().push_back(c);
  }
  return fields;
}

} // namespace

// Goes through the text line by line, remembering the current section in lower case; lines of
// sections it does not know are skipped. If an option is repeated, the last one wins. It fails on
// an unreadable language or when no compiled file is named.
Result<HelpProject> parse_help_project(std::string_view text) {
  HelpProject project;
  std::string section;
  bool have_compiled = false;
  std::set<std::string> listed;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = trimmed(text.substr(0, nl));
    // The last line may lack a newline. Without this case nl + 1 would wrap to 0 and the same line
    // would be read for ever.
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    if (line.empty() || line[0] == ';')
      continue;
    if (line.front() == '[' && line.back() == ']') {
      section = lowered(line);
      continue;
    }
    if (section == "[files]") {
      std::string file = archive_path(line);
      // Repeats are found without regard to ASCII case; the first spelling and its place in the
      // order are kept.
      if (!file.empty() && listed.insert(lowered(file)).second)
        project.files.push_back(std::move(file));
      continue;
    }
    if (section == "[windows]") {
      size_t eq = line.find('=');
      if (eq != std::string_view::npos && eq > 0)
        project.windows.emplace_back(std::string(trimmed(line.substr(0, eq))),
                                     window_fields(line.substr(eq + 1)));
      continue;
    }
    if (section != "[options]")
      continue;
    size_t eq = line.find('=');
    if (eq == std::string_view::npos)
      continue;
    std::string key = lowered(trimmed(line.substr(0, eq)));
    std::string value(trimmed(line.substr(eq + 1)));
    // An empty value clears the flag again, even if an earlier line had named a file.
    if (key == "compiled file")
      project.compiled_file = value, have_compiled = !value.empty();
    else if (key == "contents file")
      project.contents_file = archive_path(value);
    else if (key == "index file")
      project.index_file = archive_path(value);
    else if (key == "default topic")
      project.default_topic = archive_path(value);
    else if (key == "title")
      project.title = value;
    else if (key == "default font")
      project.default_font = value;
    else if (key == "default window")
      project.default_window = value;
    else if (key == "language") {
      std::string_view v = value;
      int base = 10;
      if (v.starts_with("0x") || v.starts_with("0X"))
        v.remove_prefix(2), base = 16;
      // Text after the number is cut off: "0x409 English" loses its prefix, then is cut to "409"
      // and read in base 16 as 1033. Without the prefix the digits are read as decimal.
      size_t space = v.find_first_of(" \t");
      v = v.substr(0, space);
      uint32_t id = 0;
      auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), id, base);
      if (ec != std::errc() || end != v.data() + v.size() || v.empty())
        return kestrine::fail("Language={} is no language identifier", value);
      project.language = id;
    }
  }
  if (!have_compiled)
    return kestrine::fail("The project names no compiled file");
  return project;
}

// Collects the local pages a sitemap names, in order of first appearance. The parameter is matched
// exactly as spelled in kParam, including its case and the order of its attributes.
std::vector<std::string> sitemap_pages(std::string_view sitemap) {
  std::vector<std::string> pages;
  std::unordered_set<std::string> seen;
  constexpr std::string_view kParam = "<param name=\"Local\" value=\"";
  for (size_t at = sitemap.find(kParam); at != std::string_view::npos;
       at = sitemap.find(kParam, at)) {
    at += kParam.size();
    size_t end = sitemap.find('"', at);
    if (end == std::string_view::npos)
      break;
    std::string url = decode_entities(sitemap.substr(at, end - at));
    at = end;
    // The fragment is cut only after decoding, because numeric entities contain "#" themselves:
    // "a&#38;b.htm" would otherwise shrink to "a&". Two links to different places in one page thus
    // count as one page.
    if (size_t hash = url.find('#'); hash != std::string::npos)
      url.erase(hash);
    // Nothing is left of a link that was only a fragment, and an address with a scheme is not a
    // file of the project.
    if (url.empty() || has_scheme(url))
      continue;
    url = archive_path(url);
    if (seen.insert(lowered(url)).second)
      pages.push_back(std::move(url));
  }
  return pages;
}

// Searches a lower-case copy of the first 64 KiB. Lowering keeps the length, so offsets found
// there also hold in `page`, from which the title is taken in its own case with entities
// undecoded. Without a complete title element in that range the result is empty.
std::string page_title(std::string_view page) {
  std::string head = lowered(page.substr(0, std::min<size_t>(page.size(), 64 * 1024)));
  size_t open = head.find("<title");
  if (open == std::string::npos)
    return {};
  size_t start = head.find('>', open);
  if (start == std::string::npos)
    return {};
  size_t close = head.find("</title", start);
  if (close == std::string::npos)
    return {};
  return std::string(trimmed(page.substr(start + 1, close - start - 1)));
}

// An unreadable contents file stops the build, because pages are found through it; any other file
// that cannot be read is reported through on_line and left out.
Result<std::string> compile_help_file(const HelpProject &project, const std::string &project_folder,
                                      const std::function<void(std::string_view)> &on_line,
                                      unsigned threads) {
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  // The name enters `seen` before the folder check, so a refused name is reported once however
  // often it is listed.
  auto add = [&](const std::string &name) {
    if (name.empty() || !seen.insert(lowered(name)).second)
      return;
    if (name == ".." || name.starts_with("../") || name.find("/../") != std::string::npos ||
        name.ends_with("/.."))
      on_line("Warning: " + name + " is outside the project's folder; left out");
    else
      names.push_back(name);
  };
  std::unordered_set<std::string> in_contents;
  // The default topic may point into a page, as in "a.htm#top"; the file to read is "a.htm". The
  // full value still goes to the system table below.
  std::string topic = project.default_topic.substr(0, project.default_topic.find('#'));
  add(topic);
  for (const std::string &f : project.files)
    add(f);
  if (!project.contents_file.empty()) {
    auto sitemap = read_whole(project_folder + "/" + project.contents_file);
    if (!sitemap)
      return kestrine::fail("Cannot read the contents file {}: {}", project.contents_file,
                            sitemap.error().display());
    for (std::string &page : sitemap_pages(*sitemap)) {
      in_contents.insert(lowered(page));
      add(page);
    }
    add(project.contents_file);
  }
  if (!project.index_file.empty())
    add(project.index_file);

  std::vector<ArchiveFile> files;
  std::vector<std::pair<HelpTopic, size_t>> pages; // each page's topic, and its file
  files.reserve(names.size() + 6);
  // The files are read on up to `threads` threads, then taken in order.
  std::vector<Result<std::string>> read(names.size(), std::string());
  {
    // fetch_add gives each index to a single thread, so the threads write to separate slots of
    // `read` and need no lock.
    std::atomic<size_t> next{0};
    auto work = [&] {
      for (size_t i; (i = next.fetch_add(1)) < names.size();)
        read[i] = read_whole(project_folder + "/" + names[i]);
    };
    // The jthreads join when the pool is destroyed at the end of this block, so all slots are
    // filled before the loop below reads them. The pool is declared after `next` and `work` and is
    // therefore destroyed before them.
    std::vector<std::jthread> pool;
    // Counts from 1 because the calling thread works too; with `threads` 0 or 1 no other thread is
    // started.
    for (unsigned t = 1; t < std::min<size_t>(threads, names.size()); ++t)
      pool.emplace_back(work);
    work();
  }
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string &name = names[i];
    auto &bytes = read[i];
    if (!bytes) {
      on_line("Warning: cannot read " + name + " (" + bytes.error().display() + "); left out");
      continue;
    }
    // Must come before the push below: files.size() is still the index this file will get, and the
    // title is read before the bytes are moved away.
    if (ends_with_nocase(name, ".html") || ends_with_nocase(name, ".htm"))
      pages.push_back(
          {HelpTopic{name, page_title(*bytes), in_contents.contains(lowered(name))}, files.size()});
    files.push_back(ArchiveFile{"/" + name, std::move(*bytes), true});
  }
  // Sorts only the page list; `files` stays as it is, so the stored file indexes remain valid.
  std::sort(pages.begin(), pages.end(), [&](const auto &a, const auto &b) {
    return directory_less(files[a.second].name, files[b.second].name);
  });
  std::vector<HelpTopic> topics;
  std::vector<IndexedTopic> indexed;
  // Growth would move the strings, and a view of a short title held inside its string object would
  // dangle.
  topics.reserve(pages.size()); // `indexed` views the titles in place
  for (const auto &[topic, file] : pages) {
    topics.push_back(topic);
    indexed.push_back({topics.back().title, files[file].bytes});
  }
  // Done before the tables are added, as the page views point into strings of `files`, which later
  // pushes may move.
  std::string fulltext = build_fulltext_index(indexed, project.language, threads);

  SystemInfo info;
  info.contents_file = project.contents_file;
  info.index_file = project.index_file;
  info.default_topic = project.default_topic;
  info.title = project.title;
  info.default_font = project.default_font;
  info.language = project.language;
  info.default_window = project.default_window;
  for (const auto &[name, fields] : project.windows)
    info.windows.push_back({name, fields});
  info.compiled_name = base_name_without_extension(project.compiled_file);
  info.full_text_search = true;
  HelpTables tables = build_help_tables(info, topics);
  files.push_back({"/#SYSTEM", std::move(tables.system), false});
  files.push_back({"/#TOPICS", std::move(tables.topics), true});
  files.push_back({"/#URLTBL", std::move(tables.urltbl), true});
  files.push_back({"/#URLSTR", std::move(tables.urlstr), true});
  files.push_back({"/#STRINGS", std::move(tables.strings), true});
  files.push_back({"/$FIftiMain", std::move(fulltext), true});
  // The table is empty when the project defines no windows, and then gets no entry.
  if (!tables.windows.empty())
    files.push_back({"/#WINDOWS", std::move(tables.windows), true});
  on_line("Compressing " + std::to_string(files.size()) + " files");
  return build_itsf_archive(std::move(files), threads);
}

} // namespace quillstone::render::chm
