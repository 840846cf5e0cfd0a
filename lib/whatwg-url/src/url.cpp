/*
 * Splits an absolute URL into components, normalizes them and writes them into one string that the
 * accessors slice by recorded offsets. Url::parse cleans the input, then UrlParse walks it with
 * one index through scheme, hierarchy, and query and fragment, in that order, since the later
 * steps depend on the scheme and on where the index stopped. The parts gather in a UrlBuilder,
 * already encoded, and serialize joins them once at the end. File paths take the same road:
 * from_file_path builds URL text and parses it, and to_file_path decodes the segments of the
 * finished path.
 */
#include "whatwg_url/url.h"

#include <array>
#include <vector>

#include "host.h"
#include "support/ascii.h"

namespace whatwg_url {

using detail::append_encoded;
using detail::EncodeSet;

std::string_view message(UrlError error) {
  switch (error) {
  case UrlError::RelativeUrlWithoutBase: return "relative URL without a base";
  case UrlError::EmptyHost: return "empty host";
  case UrlError::InvalidPort: return "invalid port number";
  case UrlError::InvalidIpv4Address: return "invalid IPv4 address";
  case UrlError::InvalidIpv6Address: return "invalid IPv6 address";
  case UrlError::InvalidDomainCharacter: return "invalid domain character";
  case UrlError::InvalidInternationalDomainName: return "invalid international domain name";
  }
  // The switch has no default, so a compiler can warn about an enumerator without a text; this
  // line covers values outside the enumeration.
  return "invalid URL";
}

namespace {

struct SpecialScheme {
  std::string_view name;
  int default_port; // -1 when none
};
constexpr std::array<SpecialScheme, 6> kSpecialSchemes{
    {{"ftp", 21}, {"file", -1}, {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443}}};

// Compares exactly, so the name must already be lower-cased. The pointer leads into the static
// table and stays valid; null means a non-special scheme.
const SpecialScheme *special_scheme(std::string_view scheme) {
  for (const auto &s : kSpecialSchemes)
    if (s.name == scheme)
      return &s;
  return nullptr;
}

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

/// "C:" or "C|" (`normalized`: only "C:").
bool is_drive_letter(std::string_view s, bool normalized = false) {
  // The normalized form is for segments already stored in the path, where parse_path has turned
  // "|" into ":".
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || (!normalized && s[1] == '|'));
}

// The escaped spellings matter because path encoding leaves "%2e" as written, so it still has to
// act as a dot.
bool single_dot(std::string_view s) { return s == "." || kestrine::ascii_iequals(s, "%2e"); }
bool double_dot(std::string_view s) {
  return s == ".." || kestrine::ascii_iequals(s, ".%2e") || kestrine::ascii_iequals(s, "%2e.") ||
         kestrine::ascii_iequals(s, "%2e%2e");
}

std::string clean_input(std::string_view in) {
  size_t b = 0, e = in.size();
  // Compares as unsigned so that bytes from 0x80 up, negative in a signed char, are not trimmed as
  // controls.
  while (b < e && static_cast<unsigned char>(in[b]) <= 0x20)
    ++b;
  while (e > b && static_cast<unsigned char>(in[e - 1]) <= 0x20)
    --e;
  std::string out;
  out.reserve(e - b);
  for (size_t i = b; i < e; ++i)
    if (in[i] != '\t' && in[i] != '\n' && in[i] != '\r')
      out += in[i];
  return out;
}

} // namespace

// The parsed components before serialization.
struct UrlBuilder {
  // The strings below are stored lower-cased or percent-encoded as their component requires;
  // serialize copies them without further checks.
  std::string scheme;
  std::string username, password;
  std::optional<std::string> host;
  std::optional<uint16_t> port;
  // Segments without their slashes. A trailing slash is an empty last segment: "/a/" is "a" and
  // "".
  std::vector<std::string> path;
  // When set, it is written in place of `path`.
  std::optional<std::string> opaque_path;
  // None and empty differ: "?" with nothing after it is still written out.
  std::optional<std::string> query, fragment;
  bool special = false;

  void shorten_path() {
    if (scheme == "file" && path.size() == 1 && is_drive_letter(path[0], true))
      return;
    if (!path.empty())
      path.pop_back();
  }

  // Path state from `s` (after the path start); stops at "?" or "#".
  size_t parse_path(std::string_view s, size_t p) {
    std::string buffer;
    while (true) {
      char c = p < s.size() ? s[p] : '\0';
      bool end = p >= s.size() || c == '?' || c == '#';
      bool sep = !end && (c == '/' || (special && c == '\\'));
      if (end || sep) {
        // A dot segment in last place leaves an empty segment, so the trailing slash survives:
        // "/a/b/.." drops "b", adds "" and gives "/a/". One followed by a separator adds nothing.
        if (double_dot(buffer)) {
          shorten_path();
          if (!sep)
            path.emplace_back();
        } else if (single_dot(buffer)) {
          if (!sep)
            path.emplace_back();
        } else {
          // Only the first segment of a file URL can be a drive, so "C|" becomes "C:" there and
          // stays as it is elsewhere.
          if (scheme == "file" && path.empty() && is_drive_letter(buffer)) {
            buffer[1] = ':';
          }
          path.push_back(std::move(buffer));
        }
        // The push above may have moved the buffer away; clearing gives it a known state for the
        // next segment.
        buffer.clear();
        if (end)
          return p;
      } else {
        append_encoded(buffer, static_cast<unsigned char>(c), EncodeSet::Path);
      }
      ++p;
    }
  }

  // The offsets are taken from the string's length as it grows, so each one must be recorded
  // exactly between the appends around it.
  Url serialize() const {
    Url url;
    std::string &h = url.href_;
    h = scheme;
    url.scheme_end_ = h.size();
    h += ':';
    if (host) {
      h += "//";
      // An empty password loses its ":", and when the name is empty too the "@" goes as well.
      if (!username.empty() || !password.empty()) {
        h += username;
        if (!password.empty()) {
          h += ':';
          h += password;
        }
        h += '@';
      }
      url.host_begin_ = h.size();
      h += *host;
      url.host_end_ = h.size();
      url.has_host_ = true;
      if (port) {
        h += ':';
        h += std::to_string(*port);
      }
    } else if (!opaque_path && path.size() > 1 && path[0].empty()) {
      // Without a host, a path that begins with an empty segment would start with "//" and be read
      // back as an authority. "x:/.//a" therefore keeps its "/.", which lies before path_begin_,
      // so path() returns "//a".
      h += "/.";
    }
    url.path_begin_ = h.size();
    if (opaque_path) {
      h += *opaque_path;
    } else {
      for (const auto &seg : path) {
        h += '/';
        h += seg;
      }
    }
    url.path_end_ = h.size();
    if (query) {
      h += '?';
      h += *query;
    }
    if (fragment) {
      h += '#';
      h += *fragment;
    }
    url.port_ = port;
    url.special_ = special;
    return url;
  }
};

// The view points into href_, so it must not outlive this Url or an assignment to it.
std::optional<std::string_view> Url::host() const {
  if (!has_host_)
    return std::nullopt;
  return std::string_view(href_).substr(host_begin_, host_end_ - host_begin_);
}

std::string_view Url::path() const {
  return std::string_view(href_).substr(path_begin_, path_end_ - path_begin_);
}

namespace {

// The steps of one parse over the cleaned input `s`; each reads from `p` and leaves it
// after what it took.
struct UrlParse {
  // A view of the cleaned string that Url::parse holds, which must outlive this struct.
  std::string_view s;
  UrlBuilder u;
  // Null for a non-special scheme. Set together with u.special by scheme(), before any other step
  // reads either.
  const SpecialScheme *special = nullptr;
  size_t p = 0;

  // A backslash counts only for special schemes, so the answer depends on scheme() having run.
  bool is_slash(size_t i) const {
    return i < s.size() && (s[i] == '/' || (u.special && s[i] == '\\'));
  }

  // The scheme and its ":", lower-cased.
  std::optional<UrlError> scheme() {
    if (s.empty() || !is_alpha(s[0]))
      return UrlError::RelativeUrlWithoutBase;
    p = 1;
    while (p < s.size() &&
           (is_alpha(s[p]) || is_digit(s[p]) || s[p] == '+' || s[p] == '-' || s[p] == '.'))
      ++p;
    // A Windows path such as "C:\a" gets past this test as scheme "c" with an opaque path;
    // from_file_path is the way in for paths.
    if (p >= s.size() || s[p] != ':')
      return UrlError::RelativeUrlWithoutBase;
    u.scheme.assign(s.substr(0, p));
    for (char &c : u.scheme)
      if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c + 32);
    // Looked up after lower-casing, as the table holds lower-case names.
    special = special_scheme(u.scheme);
    u.special = special != nullptr;
    ++p;
    return std::nullopt;
  }

  // Authority: userinfo, host and port, up to the path, query or fragment.
  std::optional<UrlError> authority() {
    size_t end = p;
    while (end < s.size() && s[end] != '/' && s[end] != '?' && s[end] != '#' &&
           !(u.special && s[end] == '\\'))
      ++end;
    std::string_view auth = s.substr(p, end - p);
    size_t at = auth.rfind('@');
    if (at != std::string_view::npos) {
      std::string_view info = auth.substr(0, at);
      size_t colon = info.find(':');
      // Without a colon, the npos length makes this take the whole userinfo as the user name.
      for (unsigned char c : info.substr(0, colon))
        append_encoded(u.username, c, EncodeSet::Userinfo);
      if (colon != std::string_view::npos)
        for (unsigned char c : info.substr(colon + 1))
          append_encoded(u.password, c, EncodeSet::Userinfo);
      auth.remove_prefix(at + 1);
      if (auth.empty())
        return UrlError::EmptyHost;
    }
    // The port starts at the first ":" outside brackets.
    size_t colon = std::string_view::npos;
    bool in_brackets = false;
    // The brackets keep the colons of an IPv6 address apart from the port's: in "[::1]:80" only
    // the last one counts.
    for (size_t i = 0; i < auth.size(); ++i) {
      if (auth[i] == '[')
        in_brackets = true;
      else if (auth[i] == ']')
        in_brackets = false;
      else if (auth[i] == ':' && !in_brackets) {
        colon = i;
        break;
      }
    }
    std::string_view host_text = auth.substr(0, colon);
    if (host_text.empty() && u.special)
      return UrlError::EmptyHost;
    if (colon != std::string_view::npos && host_text.empty())
      return UrlError::EmptyHost;
    if (host_text.empty()) {
      u.host = "";
    } else {
      auto host = detail::parse_host(host_text, u.special);
      if (!host)
        return host.error();
      u.host = std::move(*host);
    }
    if (colon != std::string_view::npos)
      if (std::optional<UrlError> error = port(auth.substr(colon + 1)))
        return error;
    // Host and port were read from a copy of the view, so the index moves past the authority only
    // now.
    p = end;
    return std::nullopt;
  }

  // The digits after the host's ":"; the scheme's default port is dropped.
  std::optional<UrlError> port(std::string_view port_text) {
    if (port_text.empty())
      return std::nullopt;
    uint32_t value = 0;
    for (char c : port_text) {
      if (!is_digit(c))
        return UrlError::InvalidPort;
      value = value * 10 + static_cast<uint32_t>(c - '0');
      // Testing after each digit keeps the value small enough that the next multiplication cannot
      // overflow. Leading zeros are harmless: "0080" is 80.
      if (value > 65535)
        return UrlError::InvalidPort;
    }
    // A non-special scheme has no default, so its port is always kept.
    if (!special || special->default_port != static_cast<int>(value))
      u.port = static_cast<uint16_t>(value);
    return std::nullopt;
  }

  // A file URL's host (none for "localhost") and path.
  std::optional<UrlError> file_host_and_path() {
    u.host = "";
    if (is_slash(p)) {
      ++p;
      if (is_slash(p)) {
        ++p;
        // The host runs to the next separator; "file://C:/x" has none, its drive
        // letter starts the path.
        size_t end = p;
        while (end < s.size() && s[end] != '/' && s[end] != '\\' && s[end] != '?' && s[end] != '#')
          ++end;
        std::string_view buffer = s.substr(p, end - p);
        if (!is_drive_letter(buffer)) {
          if (!buffer.empty()) {
            auto host = detail::parse_host(buffer, true);
            if (!host)
              return host.error();
            u.host = *host == "localhost" ? std::string() : std::move(*host);
          }
          p = end;
          // parse_path expects to start after the leading separator, so one is skipped here;
          // further ones become empty segments.
          if (is_slash(p))
            ++p;
        }
      }
    }
    p = u.parse_path(s, p);
    return std::nullopt;
  }

  // Everything between the scheme and the query: authority and path, or an opaque path.
  std::optional<UrlError> hierarchy() {
    // Must come before the special case: "file" is in that table too, but may lack a host, which
    // authority() would refuse.
    if (u.scheme == "file")
      return file_host_and_path();
    if (u.special) {
      while (is_slash(p))
        ++p;
      if (std::optional<UrlError> error = authority())
        return error;
      if (is_slash(p))
        ++p;
      p = u.parse_path(s, p);
    } else if (p < s.size() && s[p] == '/') {
      if (p + 1 < s.size() && s[p + 1] == '/') {
        p += 2;
        if (std::optional<UrlError> error = authority())
          return error;
        if (p < s.size() && s[p] == '/')
          p = u.parse_path(s, p + 1);
      } else {
        p = u.parse_path(s, p + 1);
      }
    } else {
      std::string opaque;
      // Opaque text is kept almost as written: no dot segments are resolved, and spaces inside it
      // stay.
      while (p < s.size() && s[p] != '?' && s[p] != '#')
        append_encoded(opaque, static_cast<unsigned char>(s[p++]), EncodeSet::C0Control);
      u.opaque_path = std::move(opaque);
    }
    return std::nullopt;
  }

  // The query after "?" and the fragment after "#", when present.
  void query_and_fragment() {
    if (p < s.size() && s[p] == '?') {
      ++p;
      std::string query;
      // The special set also encodes the apostrophe.
      EncodeSet set = u.special ? EncodeSet::SpecialQuery : EncodeSet::Query;
      while (p < s.size() && s[p] != '#')
        append_encoded(query, static_cast<unsigned char>(s[p++]), set);
      u.query = std::move(query);
    }
    if (p < s.size() && s[p] == '#') {
      ++p;
      std::string fragment;
      // Takes everything left, so a further "#" stays in the fragment.
      while (p < s.size())
        append_encoded(fragment, static_cast<unsigned char>(s[p++]), EncodeSet::Fragment);
      u.fragment = std::move(fragment);
    }
  }
};

} // namespace

std::expected<Url, UrlError> Url::parse(std::string_view raw) {
  // Holds the text that parse.s views, so it must live until serialize has built the result, which
  // owns its own string.
  const std::string input = clean_input(raw);
  UrlParse parse{.s = input};
  if (std::optional<UrlError> error = parse.scheme())
    return std::unexpected(*error);
  if (std::optional<UrlError> error = parse.hierarchy())
    return std::unexpected(*error);
  parse.query_and_fragment();
  return parse.u.serialize();
}

std::optional<std::string> Url::to_file_path() const {
  if (scheme() != "file" || !has_host_ || host_begin_ != host_end_)
    return std::nullopt;
  std::string_view path = this->path();
  std::vector<std::string> segments;
  // The path of a parsed file URL starts with "/", so the first segment begins at index 1.
  size_t start = 1;
  for (size_t i = 1; i <= path.size(); ++i)
    if (i == path.size() || path[i] == '/') {
      std::string seg = detail::percent_decode(path.substr(start, i - start));
      // C file functions would take a NUL byte as the end of the name, so such a path is refused,
      // not cut short.
      if (seg.find('\0') != std::string::npos)
        return std::nullopt;
      segments.push_back(std::move(seg));
      start = i + 1;
    }
  std::string out;
  if (!segments.empty() && is_drive_letter(segments[0], true)) {
    out = segments[0];
    for (size_t i = 1; i < segments.size(); ++i) {
      out += '\\';
      out += segments[i];
    }
    // A bare "C:" means the current directory of that drive on Windows; the separator makes it the
    // root.
    if (segments.size() == 1)
      out += '\\';
    return out;
  }
  for (const auto &seg : segments) {
    out += '/';
    out += seg;
  }
  if (out.empty())
    out.push_back('/');
  return out;
}

std::optional<Url> Url::from_file_path(std::string_view path) {
  auto escape = [](std::string &out, std::string_view seg) {
    for (unsigned char c : seg) {
      // These would change meaning when the text is parsed below: "?" and "#" would end the path,
      // "\" would split it, and a file named "a%20b" must become "a%2520b" to decode back to its
      // own name.
      if (c == '%' || c == '?' || c == '#' || c == '\\' || c == '/') {
        static constexpr char kHex[] = "0123456789ABCDEF";
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
      } else {
        // This set includes controls and spaces, so clean_input finds none to drop from a file
        // name.
        append_encoded(out, c, EncodeSet::Path);
      }
    }
  };
  auto split = [](std::string_view rest, bool windows) {
    std::vector<std::string_view> segs;
    size_t start = 0;
    for (size_t i = 0; i <= rest.size(); ++i)
      if (i == rest.size() || rest[i] == '/' || (windows && rest[i] == '\\')) {
        segs.push_back(rest.substr(start, i - start));
        start = i + 1;
      }
    return segs;
  };
  std::string text = "file://";
  // A path relative to a drive's current directory, such as "C:a", fails this test and the ones
  // below, and gives none.
  if (path.size() >= 2 && is_alpha(path[0]) && path[1] == ':' &&
      (path.size() == 2 || path[2] == '\\' || path[2] == '/')) {
    text += '/';
    text += path.substr(0, 2);
    for (auto seg : split(path.size() > 3 ? path.substr(3) : std::string_view(), true)) {
      text += '/';
      escape(text, seg);
    }
  } else if (path.size() > 2 && path[0] == '\\' && path[1] == '\\') {
    auto segs = split(path.substr(2), true);
    if (segs.empty() || segs[0].empty())
      return std::nullopt;
    // The server name goes in as the host, for parse to lower-case and check.
    text += segs[0];
    for (size_t i = 1; i < segs.size(); ++i) {
      text += '/';
      escape(text, segs[i]);
    }
  } else if (!path.empty() && path[0] == '/') {
    // Only "/" separates here; a backslash is part of a POSIX name and is escaped as "%5C".
    for (auto seg : split(path.substr(1), false)) {
      text += '/';
      escape(text, seg);
    }
  } else {
    return std::nullopt;
  }
  auto url = parse(text);
  if (!url)
    return std::nullopt;
  return std::move(*url);
}

} // namespace whatwg_url
