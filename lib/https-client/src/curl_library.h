// libcurl, loaded into the process when the first client is made rather than when the
// program starts: with the TLS, compression and directory libraries under it, it is some
// thirty shared libraries, whose loading costs every run of the program about 15 ms on a
// virtual machine, while only the update checks and downloads use it.
#pragma once

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "support/error.h"

namespace https_client {

/// The functions of libcurl (and of the OpenSSL it runs on) that the client calls.
struct CurlLibrary {
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_perform) easy_perform = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_easy_strerror) easy_strerror = nullptr;
  decltype(&::curl_slist_append) slist_append = nullptr;
  decltype(&::curl_slist_free_all) slist_free_all = nullptr;
  decltype(&::SSL_CTX_get_cert_store) ssl_ctx_get_cert_store = nullptr;
};

/// libcurl loaded and globally initialised, once per process (never unloaded); the
/// error names what could not be loaded or initialised, and is given again on every call.
kestrine::Result<const CurlLibrary *> curl_library();

} // namespace https_client
