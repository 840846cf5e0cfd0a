/*
 * Opens libcurl and OpenSSL with the dynamic loader at first use and gives out a table of their
 * functions. curl_library() runs load() once and keeps the result, success or failure. load()
 * opens both libraries, fills the table by symbol name and then initialises libcurl, so a caller
 * holding the table can create handles at once.
 */
#include "curl_library.h"

#include <dlfcn.h>

#include <string>

namespace https_client {
namespace {

// The sonames of the ABI the headers describe: libcurl 7.16 and later, OpenSSL 3.
constexpr const char *kCurlLibrary = "libcurl.so.4";
constexpr const char *kSslLibrary = "libssl.so.3";

// The pointer type is deduced from out; nothing checks that name belongs to that field, so the two
// must be kept in step by hand.
template <class F> bool bind(void *handle, const char *name, F &out) {
  out = reinterpret_cast<F>(dlsym(handle, name));
  return out != nullptr;
}

std::string dl_error_text() {
  const char *text = dlerror();
  return text ? text : "unknown error";
}

kestrine::Result<CurlLibrary> load() {
  void *curl = dlopen(kCurlLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!curl)
    return kestrine::fail("Failed to load libcurl: {}", dl_error_text());
  // libcurl links OpenSSL, so this finds the copy that is already loaded.
  void *ssl = dlopen(kSslLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!ssl)
    return kestrine::fail("Failed to load OpenSSL: {}", dl_error_text());
  decltype(&::curl_global_init) global_init = nullptr;
  CurlLibrary api;
  // The chain stops at the first missing symbol, so dlerror() still describes that one when the
  // message is built.
  bool bound = bind(curl, "curl_global_init", global_init) &&
               bind(curl, "curl_easy_init", api.easy_init) &&
               bind(curl, "curl_easy_setopt", api.easy_setopt) &&
               bind(curl, "curl_easy_perform", api.easy_perform) &&
               bind(curl, "curl_easy_getinfo", api.easy_getinfo) &&
               bind(curl, "curl_easy_cleanup", api.easy_cleanup) &&
               bind(curl, "curl_easy_strerror", api.easy_strerror) &&
               bind(curl, "curl_slist_append", api.slist_append) &&
               bind(curl, "curl_slist_free_all", api.slist_free_all) &&
               bind(ssl, "SSL_CTX_get_cert_store", api.ssl_ctx_get_cert_store);
  if (!bound)
    return kestrine::fail("Failed to load libcurl: {}", dl_error_text());
  if (global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
    return kestrine::fail("Failed to initialise libcurl");
  return api;
}

} // namespace

kestrine::Result<const CurlLibrary *> curl_library() {
  // Initialising a local static is thread-safe, so concurrent first callers wait for one load; the
  // returned pointer refers into this object.
  static const kestrine::Result<CurlLibrary> loaded = load();
  if (!loaded)
    return std::unexpected(loaded.error());
  return &*loaded;
}

} // namespace https_client
