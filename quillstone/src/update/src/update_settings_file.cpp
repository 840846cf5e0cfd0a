/*
 * Loads the update service settings from a JSON file named by an environment variable. The
 * environment function hands the path to the file reader, which limits the size and gives the text
 * to parse_update_settings; that collects the strings first and then validates the URL, the
 * secrets and the key. Settings are returned only if all these checks pass.
 */
#include "quillstone/update/update_settings_file.h"

#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "https_client/https_client.h"
#include "whatwg_url/url.h"

namespace quillstone::update {

using kestrine::Error;
using kestrine::Result;

namespace {

Result<void> take_text(const nlohmann::json &j, std::string_view name, std::string &target) {
  auto it = j.find(name);
  // A missing member leaves the target as it was and is no error here; a null one is refused, as
  // it is not a string.
  if (it == j.end())
    return {};
  if (!it->is_string())
    return kestrine::fail("`{}` must be a string", name);
  target = it->get<std::string>();
  return {};
}

Result<void> check_service_url(const std::string &text) {
  auto url = whatwg_url::Url::parse(text);
  if (!url || !https_client::is_https_url(url->href()))
    return kestrine::fail("`serviceUrl` must be an absolute https URL");
  if (url->href() != text + "/")
    return kestrine::fail("`serviceUrl` must name a host and port only");
  return {};
}

} // namespace

Result<UpdateServiceSettings> parse_update_settings(std::string_view text) {
  // With exceptions turned off, bad JSON comes back as a discarded value, tested next.
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object())
    return kestrine::fail("the settings are not a JSON object");
  UpdateServiceSettings s;
  std::string ca_file;
  for (auto [name, target] :
       {std::pair<std::string_view, std::string *>{"serviceUrl", &s.service_url},
        {"caFile", &ca_file},
        {"clientKey", &s.secrets.client_key},
        {"deviceSalt", &s.secrets.device_salt},
        {"userSalt", &s.secrets.user_salt},
        {"signingPublicKey", &s.secrets.signing_public_key}}) {
    if (auto r = take_text(j, name, *target); !r)
      return std::unexpected(r.error());
  }
  while (!s.service_url.empty() && s.service_url.back() == '/')
    s.service_url.pop_back();
  if (auto r = check_service_url(s.service_url); !r)
    return std::unexpected(r.error());
  // An empty `caFile` counts as not given.
  if (!ca_file.empty())
    s.extra_ca_file = ca_file;
  // From here on values are decoded only to test them; the settings keep the original text.
  if (auto r = decode_client_key(s.secrets.client_key); !r)
    return std::unexpected(r.error());
  if (auto r = decode_salt(s.secrets.device_salt); !r)
    return std::unexpected(r.error());
  if (auto r = decode_salt(s.secrets.user_salt); !r)
    return std::unexpected(r.error());
  if (auto r = decode_signing_key(s.secrets.signing_public_key); !r)
    return std::unexpected(r.error());
  return s;
}

Result<UpdateServiceSettings> read_update_settings_file(const std::string &path) {
  auto failed = [&](Error cause) {
    return std::unexpected(
        Error::format("Failed to read update settings `{}`", path).caused_by(std::move(cause)));
  };
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return failed(Error("the file cannot be opened"));
  // One byte more than the limit is requested, so a file that is too large shows itself without
  // being read in full.
  std::string text(kMaxUpdateSettingsBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > kMaxUpdateSettingsBytes)
    return failed(Error::format("the file is larger than {} bytes", kMaxUpdateSettingsBytes));
  auto settings = parse_update_settings(text);
  if (!settings)
    return failed(settings.error());
  return settings;
}

Result<UpdateServiceSettings> update_settings_from_environment() {
  const char *path = std::getenv(std::string(kUpdateSettingsVariable).c_str());
  // An unset or empty variable is not an error: the caller gets default settings, which have not
  // been through the checks above.
  if (!path || !*path)
    return UpdateServiceSettings{};
  return read_update_settings_file(path);
}

} // namespace quillstone::update
