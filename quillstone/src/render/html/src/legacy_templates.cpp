/*
 * Produces the generated text of the classic theme: the index page and the header script from
 * Handlebars templates, the contents tree as script data, and a topic title put into a header.
 * legacy_template_registry has to build the environment first, because both render functions look
 * their template up in it by name.
 */
#include "quillstone/render/html/legacy_templates.h"

#include "support/fatal.h"
#include "support/xml_escape.h"
#include "legacy_assets_table.h"
#include "quillstone/render/template_helpers.h"

namespace quillstone::render::html {
namespace {

using template_handlebars::Json;

std::string script_string(std::string_view text) {
  std::string out;
  docgen::append_script_string(out, text);
  return out;
}

} // namespace

template_handlebars::Environment legacy_template_registry() {
  template_handlebars::Environment env;
  add_shared_helpers(env);
  for (auto [name, text] : {std::pair{kIndexTemplate, embedded::index_template()},
                            std::pair{kHeaderScriptTemplate, embedded::header_script_template()}}) {
    auto added = env.add_template(std::string(name), text);
    // The template texts are built into the program, so a failure here does not depend on the
    // user's project and is not returned as an error.
    if (!added)
      kestrine::fatal("the classic theme's template does not compile: " + added.error().display());
  }
  return env;
}

void write_toc_data(std::string &out, const std::vector<docgen::TocNode> &nodes) {
  out += '[';
  for (size_t i = 0; i < nodes.size(); ++i) {
    const docgen::TocNode &node = nodes[i];
    if (i)
      out += ',';
    out += "{\"title\":";
    docgen::append_script_string(out, node.title);
    out += ",\"key\":";
    docgen::append_script_string(out, node.id);
    // A node without a URL, or with an empty one, gets no href property.
    if (node.url && !node.url->empty()) {
      out += ",\"href\":";
      docgen::append_script_string(out, *node.url);
    }
    if (!node.children.empty()) {
      out += ",\"children\":";
      write_toc_data(out, node.children);
    }
    out += '}';
  }
  // Nested arrays end with this line break too. It falls between tokens, where white space does
  // not change the data.
  out += "]\r\n";
}

// Depth first, in contents order: a node's own URL comes before those of its children. The result
// is empty when no node has a URL.
std::string default_topic(const std::vector<docgen::TocNode> &nodes) {
  for (const docgen::TocNode &node : nodes) {
    if (node.url)
      return *node.url;
    if (std::string below = default_topic(node.children); !below.empty())
      return below;
  }
  return "";
}

kestrine::Result<std::string> render_index_page(const template_handlebars::Environment &env,
                                                std::string_view title,
                                                std::string_view default_topic) {
  // The topic is passed twice, as plain text and as a script string, so the template can use it in
  // markup and in script.
  Json data{{"title", title},
            {"defaultTopic", default_topic},
            {"defaultTopicJson", script_string(default_topic)}};
  return env.render(kIndexTemplate, data);
}

kestrine::Result<std::string> render_header_script(const template_handlebars::Environment &env,
                                                   std::string_view topic_id) {
  Json data{{"indexHref", kIndexHref},
            {"topicId", topic_id},
            {"indexHrefJson", script_string(kIndexHref)},
            {"topicIdJson", script_string(topic_id)}};
  return env.render(kHeaderScriptTemplate, data);
}

std::string replace_topic_title(std::string_view header, std::string_view title) {
  std::string out;
  out.reserve(header.size());
  std::string escaped = kestrine::xml_writer::escape_attr_value(title).str();
  size_t from = 0;
  // The search goes on behind the placeholder in the header, not in the output, so a title that
  // contains the placeholder text is not expanded again.
  for (size_t at; (at = header.find(kTopicTitlePlaceholder, from)) != std::string_view::npos;
       from = at + kTopicTitlePlaceholder.size()) {
    out.append(header.substr(from, at - from));
    out += escaped;
  }
  out.append(header.substr(from));
  return out;
}

std::string_view toc_page() { return embedded::toc_page(); }

} // namespace quillstone::render::html
