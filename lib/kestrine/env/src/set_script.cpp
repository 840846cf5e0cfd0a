/*
 * Applies the set lines of a batch script to a variable map, and converts such a map to and from
 * the listing that a bare set prints. run_set_script cuts the script into lines and passes what
 * follows the word to run_set, which expands percent references before it splits name from value,
 * so each line sees the assignments of the lines above it. Other commands are skipped without
 * effect. The listing functions share one line form, name=value, written with CRLF ends and read
 * with either line end.
 */
#include "kestrine/env/set_script.h"

#include <algorithm>

namespace kestrine::env {
namespace {

bool starts_with_word(std::string_view line, std::string_view word) {
  if (line.size() < word.size())
    return false;
  // Only the line is folded to lower case, so the caller must give the word in lower case.
  if (ascii_lower(line.substr(0, word.size())) != word)
    return false;
  // The word has to end here: "setx S=1" begins with set but is another command.
  return line.size() == word.size() || line[word.size()] == ' ' || line[word.size()] == '\t';
}

std::string_view skip_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  return s;
}

// %NAME% references as cmd.exe expands them in a batch file.
std::string expand_percent(std::string_view text, const EnvVarMap &vars) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') {
      ++i; // a script argument; none are passed
      continue;
    }
    size_t close = text.find('%', i + 1);
    if (close == std::string_view::npos)
      continue; // a lone "%" is dropped
    // An unknown name adds nothing, so "%Undefined%;" becomes ";".
    if (const std::string *value = vars.get(text.substr(i + 1, close - i - 1)))
      out += *value;
    i = close;
  }
  return out;
}

void run_set(std::string_view args, EnvVarMap &vars) {
  std::string expanded = expand_percent(skip_blanks(args), vars);
  std::string_view assignment = expanded;
  if (assignment.starts_with('"')) {
    size_t last = assignment.rfind('"');
    // Text after the last quote is dropped: "Q=v" trailing yields Q=v. A lone opening quote, found
    // at position 0, is just removed.
    assignment = last == 0 ? assignment.substr(1) : assignment.substr(1, last - 1);
  }
  size_t eq = assignment.find('=');
  // Skips listings such as "set A", an empty name as in "=x", and switches as in "/a N=1".
  if (eq == std::string_view::npos || eq == 0 || assignment.starts_with('/'))
    return;
  std::string_view name = assignment.substr(0, eq);
  std::string_view value = assignment.substr(eq + 1);
  if (value.empty())
    vars.erase(name);
  else
    vars.insert(name, std::string(value));
}

} // namespace

void run_set_script(std::string_view script, EnvVarMap &vars) {
  while (!script.empty()) {
    size_t nl = script.find('\n');
    std::string_view line = script.substr(0, nl);
    script = nl == std::string_view::npos ? std::string_view() : script.substr(nl + 1);
    if (line.ends_with('\r'))
      line.remove_suffix(1);
    line = skip_blanks(line);
    while (line.starts_with('@'))
      line = skip_blanks(line.substr(1));
    if (starts_with_word(line, "set"))
      run_set(line.substr(3), vars);
  }
}

std::string format_set_listing(const EnvVarMap &vars) {
  std::vector<const EnvVarMap::Entry *> sorted;
  for (const auto &entry : vars)
    sorted.push_back(&entry);
  // cmd.exe lists names in the order of their upper-case forms.
  auto upper = [](std::string s) {
    // The direction of the fold decides the order: '_' (95) sorts after 'Z' (90) but would come
    // before 'z' (122).
    for (char &c : s)
      if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 32);
    return s;
  };
  std::stable_sort(sorted.begin(), sorted.end(),
                   [&](const auto *a, const auto *b) { return upper(a->first) < upper(b->first); });
  std::string out;
  for (const auto *entry : sorted) {
    out += entry->first;
    out += '=';
    out += entry->second;
    out += "\r\n";
  }
  return out;
}

EnvVarMap parse_set_output(std::string_view output) {
  EnvVarMap vars;
  while (!output.empty()) {
    size_t nl = output.find('\n');
    std::string_view line = output.substr(0, nl);
    output = nl == std::string_view::npos ? std::string_view() : output.substr(nl + 1);
    if (line.ends_with('\r'))
      line.remove_suffix(1);
    size_t eq = line.find('=');
    // Only the first '=' splits, so "B=x=y" gives B the value "x=y".
    if (eq == std::string_view::npos)
      continue;
    vars.insert(line.substr(0, eq), std::string(line.substr(eq + 1)));
  }
  return vars;
}

} // namespace kestrine::env
