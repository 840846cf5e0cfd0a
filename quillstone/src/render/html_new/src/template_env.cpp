/*
 * Builds the page template environment and the HTML for links and type references that its
 * functions return. The template functions check and convert their arguments, then leave the
 * markup to write_type_ref_html and render_link_html. Both look up a uid in the shared URL map and
 * fall back to plain text when there is no URL. Because their results are marked as safe strings,
 * the escaping has to happen here and not in the template.
 */
#include "quillstone/render/html_new/template_env.h"

#include "kestrine/analysis/doc_render.h"
#include "quillstone/render/html_new/stored_templates.h"
#include "quillstone/render/template_args.h"
#include "quillstone/markup/safe_url.h"
#include "template_jinja/escape.h"

namespace quillstone::render::html_new {
namespace {

using template_jinja::Value;
using ArgList = std::span<const Value>;

constexpr std::string_view kLinkOpen = "<a href=\"";
constexpr std::string_view kLinkMiddle = "\" data-linktype=\"relative-path\">";
constexpr std::string_view kLinkClose = "</a>";

kestrine::Error kwargs_not_a_record() { return kestrine::Error("cannot deserialize from kwargs"); }

// Empty text counts as blank, because nothing is found in it either.
bool is_blank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

// Appends <a href="URL" ...>TEXT</a> with the URL escaped and TEXT as given.
void append_link(std::string &out, std::string_view url, std::string_view text_html) {
  // Only the URL is escaped here. The caller must pass text that is already HTML, or names with
  // "<" would break the page.
  out += kLinkOpen;
  template_jinja::html_escape(out, url);
  out += kLinkMiddle;
  out += text_html;
  out += kLinkClose;
}

// A missing uid and an unknown one both give null, so callers treat them alike. The pointer refers
// into the map and is good only as long as the map is unchanged.
const std::string *url_of(const UrlMap &urls, const std::optional<std::string> &uid) {
  if (!uid)
    return nullptr;
  auto it = urls.find(*uid);
  return it == urls.end() ? nullptr : &it->second;
}

kestrine::Result<Value> render_type_fn(const UrlMap &urls, ArgList args) {
  if (auto ok = template_jinja::expect_arg_count(args, 1, 1); !ok)
    return std::unexpected(ok.error());
  if (args[0].is_kwargs())
    return std::unexpected(kwargs_not_a_record());
  auto type = read_type_ref(args[0]);
  if (!type)
    return std::unexpected(type.error());
  std::string out;
  write_type_ref_html(*type, urls, out);
  // Marked safe so that autoescaping does not escape the tags a second time.
  return Value::safe_string(std::move(out));
}

// No argument, an undefined one, none and an unknown uid all give none, so a template can test the
// result. Other non-string values are errors. The URL comes back as an ordinary string and is
// still subject to autoescaping.
kestrine::Result<Value> resolve_cref_fn(const UrlMap &urls, ArgList args) {
  if (auto ok = template_jinja::expect_arg_count(args, 0, 1); !ok)
    return std::unexpected(ok.error());
  if (args.empty() || args[0].is_undefined() || args[0].is_none())
    return Value::none();
  if (!args[0].is_string())
    return std::unexpected(template_jinja::not_a_string(args[0]));
  auto it = urls.find(args[0].as_string());
  return it == urls.end() ? Value::none() : Value(it->second);
}

kestrine::Result<Value> render_link_fn(const UrlMap &urls, ArgList args) {
  if (auto ok = template_jinja::expect_arg_count(args, 3, 3); !ok)
    return std::unexpected(ok.error());
  std::optional<LinkTarget> target;
  if (args[0].is_kwargs())
    return std::unexpected(kwargs_not_a_record());
  // An undefined or none target is allowed and leaves `target` empty, so the result is the content
  // without a link.
  if (!args[0].is_undefined() && !args[0].is_none()) {
    auto read = read_link_target(args[0]);
    if (!read)
      return std::unexpected(read.error());
    target = std::move(*read);
  }
  std::optional<std::string> content;
  if (args[1].is_kwargs())
    return std::unexpected(kestrine::Error("cannot convert kwargs to string"));
  // Any other value is turned into its text, so a number can serve as content. Undefined and none
  // leave the choice to the target's default text.
  if (!args[1].is_undefined() && !args[1].is_none())
    content = args[1].to_string();
  if (args[2].is_kwargs())
    return std::unexpected(kwargs_not_a_record());
  if (!args[2].is_undefined() && !args[2].is_none() && !args[2].is_string())
    return std::unexpected(template_jinja::not_a_string(args[2]));
  return Value::safe_string(render_link_html(target, content, urls));
}

// The page environment's function `name`, holding its own reference to the tables.
template <class Fn>
template_jinja::Function bind(std::shared_ptr<const docgen::SymUrls> urls, Fn fn) {
  // The function owns a share of the tables, so the map stays alive for as long as the environment
  // holds the function.
  return [urls = std::move(urls), fn](ArgList args) { return fn(urls->urls, args); };
}

} // namespace

void write_type_ref_html(const api::TypeRef &type, const UrlMap &urls, std::string &out) {
  std::string_view name = type.name;
  // The arguments are written one by one below, so the part of the name that spells them is cut:
  // "TList<Integer>" becomes "TList". A name without "<" stays whole, since find then gives npos.
  // With no arguments listed the name is kept and escaped in full.
  if (!type.type_args.empty())
    name = name.substr(0, name.find('<'));
  if (const std::string *url = url_of(urls, type.uid)) {
    std::string text;
    template_jinja::html_escape(text, name);
    append_link(out, *url, text);
  } else {
    template_jinja::html_escape(out, name);
  }
  if (type.type_args.empty())
    return;
  out += "&lt;";
  for (size_t i = 0; i < type.type_args.size(); ++i) {
    if (i)
      out += ", ";
    // Each argument is looked up by itself, so in a nested type the outer name can be plain text
    // while an inner one is a link.
    write_type_ref_html(type.type_args[i], urls, out);
  }
  out += "&gt;";
}

std::string render_link_html(const std::optional<LinkTarget> &target,
                             const std::optional<std::string> &content, const UrlMap &urls) {
  std::optional<std::string> url;
  std::optional<std::string> default_text;
  if (target) {
    if (const auto *href = std::get_if<LinkTarget::Href>(&target->value)) {
      // An address that is_safe_url turns down gets no link, but still appears as text.
      if (markup::is_safe_url(href->href))
        url = href->href;
      default_text = href->href;
    } else if (const auto *cref = std::get_if<LinkTarget::Cref>(&target->value)) {
      // A reference that was not resolved, or whose uid has no page, keeps its display text and
      // loses only the link.
      if (const std::string *held = url_of(urls, cref->resolved))
        url = *held;
      default_text = kestrine::analysis::doc::cref_display_text(cref->cref);
    }
  }
  std::string text;
  // Content wins over the default and is taken as HTML without escaping; the default is plain text
  // and is escaped. Blank content counts as none, so a link does not end up without visible text
  // when a default exists. With neither, the text is empty.
  if (content && !is_blank(*content))
    text = *content;
  else if (default_text)
    template_jinja::html_escape(text, *default_text);
  if (!url)
    return text;
  std::string out;
  append_link(out, *url, text);
  return out;
}

template_jinja::Settings toc_env_settings() {
  template_jinja::Settings s;
  s.trim_blocks = true;
  s.lstrip_blocks = true;
  return s;
}

kestrine::Result<std::unique_ptr<template_jinja::Environment>>
load_template_env(std::shared_ptr<const docgen::SymUrls> urls, std::string_view version) {
  // Chainable lets a template read a member of an undefined value and get undefined again, so
  // nested optional fields need no test at each level.
  auto env = std::make_unique<template_jinja::Environment>(template_jinja::Settings{
      .trim_blocks = true,
      .lstrip_blocks = true,
      .undefined = template_jinja::UndefinedMode::Chainable,
      .autoescape = template_jinja::autoescape_by_name,
  });
  env->add_global("quillstone_version", Value(std::string(version)));
  for (std::string_view name : kStoredTemplates) {
    auto text = stored_template_text(name);
    if (!text)
      return std::unexpected(text.error());
    if (auto added = env->add_template(std::string(name), *text); !added)
      return std::unexpected(added.error());
  }
  env->add_function("render_type", bind(urls, render_type_fn));
  env->add_function("resolve_cref", bind(urls, resolve_cref_fn));
  // The pointer is moved here, so a further function that needs the tables must be added above
  // this line.
  env->add_function("render_link", bind(std::move(urls), render_link_fn));
  return env;
}

} // namespace quillstone::render::html_new
