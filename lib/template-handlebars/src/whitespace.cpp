#include "whitespace.h"

#include <optional>

namespace template_handlebars::detail {
namespace {

// Byte length of the white-space character at `s[i]` (the script notion of white
// space, Unicode spaces included), or 0.
size_t space_length(const std::string &s, size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b == ' ' || (b >= '\t' && b <= '\r'))
    return 1;
  if (b < 0x80)
    return 0;
  char32_t cp = 0;
  size_t len = 0;
  if ((b & 0xE0) == 0xC0) {
    cp = b & 0x1F;
    len = 2;
  } else if ((b & 0xF0) == 0xE0) {
    cp = b & 0x0F;
    len = 3;
  } else {
    return 0; // no white space lies outside the first two planes' three-byte forms
  }
  if (i + len > s.size())
    return 0;
  for (size_t k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80)
      return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  const bool space = cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 ||
                     cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000 || cp == 0xFEFF;
  return space ? len : 0;
}

// Length of the white space at the start of `s`.
size_t leading_space(const std::string &s) {
  size_t i = 0;
  while (i < s.size()) {
    size_t n = space_length(s, i);
    if (n == 0)
      break;
    i += n;
  }
  return i;
}

// Offset where the white space at the end of `s` begins.
size_t trailing_space_start(const std::string &s) {
  size_t start = 0;
  size_t i = 0;
  while (i < s.size()) {
    size_t n = space_length(s, i);
    if (n == 0) {
      ++i;
      start = i;
    } else {
      i += n;
    }
  }
  return start;
}

bool has_newline(const std::string &s, size_t begin, size_t end) {
  return s.find('\n', begin) < end;
}

// Content ends with a line break followed only by white space; `or_blank` also accepts
// content that is all white space.
bool ends_line(const std::string &s, bool or_blank) {
  size_t start = trailing_space_start(s);
  return has_newline(s, start, s.size()) || (or_blank && start == 0);
}

// Content starts with white space that holds a line break; `or_blank` also accepts
// content that is all white space.
bool starts_line(const std::string &s, bool or_blank) {
  size_t end = leading_space(s);
  return has_newline(s, 0, end) || (or_blank && end == s.size());
}

Node *content_at(Program &program, ptrdiff_t i) {
  if (i < 0 || static_cast<size_t>(i) >= program.body.size())
    return nullptr;
  Node &node = program.body[static_cast<size_t>(i)];
  return node.kind == NodeKind::Content ? &node : nullptr;
}

// Whether the statement before position `i` (or the end) leaves us at a line start.
bool prev_is_line_start(Program &program, std::optional<size_t> at, bool is_root) {
  const ptrdiff_t i =
      at ? static_cast<ptrdiff_t>(*at) : static_cast<ptrdiff_t>(program.body.size());
  if (i - 1 < 0)
    return is_root;
  const Node *prev = content_at(program, i - 1);
  if (prev == nullptr)
    return false;
  const bool has_sibling = i - 2 >= 0;
  return ends_line(prev->original, !(has_sibling || !is_root));
}

// Whether the statement after position `i` (or from the start) begins with a line end.
bool next_is_line_end(Program &program, std::optional<size_t> at, bool is_root) {
  const ptrdiff_t i = at ? static_cast<ptrdiff_t>(*at) : -1;
  const ptrdiff_t size = static_cast<ptrdiff_t>(program.body.size());
  if (i + 1 >= size)
    return is_root;
  const Node *next = content_at(program, i + 1);
  if (next == nullptr)
    return false;
  const bool has_sibling = i + 2 < size;
  return starts_line(next->original, !(has_sibling || !is_root));
}

// Strips the start of the content after `i` (or the first statement): all white space
// when `multiple`, else the blanks and one line break of the first line.
void omit_right(Program &program, std::optional<size_t> at, bool multiple) {
  Node *node = content_at(program, at ? static_cast<ptrdiff_t>(*at) + 1 : 0);
  if (node == nullptr || (!multiple && node->right_stripped))
    return;
  std::string &v = node->value;
  size_t cut = 0;
  if (multiple) {
    cut = leading_space(v);
  } else {
    while (cut < v.size() && (v[cut] == ' ' || v[cut] == '\t'))
      ++cut;
    if (cut < v.size() && v[cut] == '\r')
      ++cut;
    if (cut < v.size() && v[cut] == '\n')
      ++cut;
  }
  v.erase(0, cut);
  node->right_stripped = cut > 0;
}

// Strips the end of the content before `i` (or the last statement): all white space
// when `multiple`, else the blanks of the last line. Returns whether it removed any.
bool omit_left(Program &program, std::optional<size_t> at, bool multiple) {
  const ptrdiff_t i =
      at ? static_cast<ptrdiff_t>(*at) - 1 : static_cast<ptrdiff_t>(program.body.size()) - 1;
  Node *node = content_at(program, i);
  if (node == nullptr || (!multiple && node->left_stripped))
    return false;
  std::string &v = node->value;
  size_t keep = v.size();
  if (multiple) {
    keep = trailing_space_start(v);
  } else {
    while (keep > 0 && (v[keep - 1] == ' ' || v[keep - 1] == '\t'))
      --keep;
  }
  const bool changed = keep < v.size();
  v.resize(keep);
  node->left_stripped = changed;
  return changed;
}

// What a statement asks of its neighbours in the enclosing program.
struct StripRequest {
  bool open = false;              // `~` before the tag
  bool close = false;             // `~` after the (closing) tag
  bool open_standalone = false;   // a block whose body starts on a new line
  bool close_standalone = false;  // a block whose body ends at a line start
  bool inline_standalone = false; // a partial or comment
};

class WhitespacePass {
public:
  void program(Program &program, bool is_root) {
    for (size_t i = 0; i < program.body.size(); ++i) {
      Node &node = program.body[i];
      std::optional<StripRequest> request = statement(node);
      if (!request)
        continue;
      const bool prev_ws = prev_is_line_start(program, i, is_root);
      const bool next_ws = next_is_line_end(program, i, is_root);
      const bool open_standalone = request->open_standalone && prev_ws;
      const bool close_standalone = request->close_standalone && next_ws;
      const bool inline_standalone = request->inline_standalone && prev_ws && next_ws;
      if (request->close)
        omit_right(program, i, true);
      if (request->open)
        omit_left(program, i, true);
      if (inline_standalone) {
        omit_right(program, i, false);
        if (omit_left(program, i, false) && node.kind == NodeKind::Partial) {
          const std::string &before = program.body[i - 1].original;
          size_t start = before.size();
          while (start > 0 && (before[start - 1] == ' ' || before[start - 1] == '\t'))
            --start;
          node.indent = before.substr(start);
        }
      }
      if (open_standalone) {
        omit_right(node.program, std::nullopt, false);
        omit_left(program, i, false);
      }
      if (close_standalone) {
        omit_right(program, i, false);
        omit_left(node.has_inverse ? node.inverse : node.program, std::nullopt, false);
      }
    }
  }

private:
  std::optional<StripRequest> statement(Node &node) {
    switch (node.kind) {
    case NodeKind::Content: return std::nullopt;
    case NodeKind::Mustache:
      return StripRequest{node.strip.open, node.strip.close, false, false, false};
    case NodeKind::Partial:
    case NodeKind::Comment:
      return StripRequest{node.strip.open, node.strip.close, false, false, true};
    case NodeKind::Block: return block(node);
    }
    return std::nullopt;
  }

  StripRequest block(Node &node) {
    program(node.program, false);
    if (node.has_inverse)
      program(node.inverse, false);
    Program &body = node.program;
    Program *inverse = node.has_inverse ? &node.inverse : nullptr;
    StripRequest request;
    request.open = node.strip.open;
    request.close = node.close_strip.close;
    request.open_standalone = next_is_line_end(body, std::nullopt, false);
    request.close_standalone = prev_is_line_start(inverse ? *inverse : body, std::nullopt, false);
    if (node.strip.close)
      omit_right(body, std::nullopt, true);
    if (inverse) {
      if (node.inverse_strip.open)
        omit_left(body, std::nullopt, true);
      if (node.inverse_strip.close)
        omit_right(*inverse, std::nullopt, true);
      if (node.close_strip.open)
        omit_left(*inverse, std::nullopt, true);
      // A standalone {{else}}.
      if (prev_is_line_start(body, std::nullopt, false) &&
          next_is_line_end(*inverse, std::nullopt, false)) {
        omit_left(body, std::nullopt, false);
        omit_right(*inverse, std::nullopt, false);
      }
    } else if (node.close_strip.open) {
      omit_left(body, std::nullopt, true);
    }
    return request;
  }
};

void drop_empty_content(Program &program) {
  std::erase_if(program.body,
                [](const Node &n) { return n.kind == NodeKind::Content && n.value.empty(); });
  for (Node &node : program.body) {
    if (node.kind != NodeKind::Block)
      continue;
    drop_empty_content(node.program);
    drop_empty_content(node.inverse);
  }
}

} // namespace

void apply_whitespace_control(Program &root) {
  WhitespacePass().program(root, true);
  drop_empty_content(root);
}

} // namespace template_handlebars::detail
