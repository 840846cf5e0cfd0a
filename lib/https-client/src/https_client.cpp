/*
 * Sends HTTPS requests over one reused libcurl handle and turns the outcome into a status or a
 * classified error. create() sets the options that hold for the life of the handle; post() and
 * get() choose the method and the sink, then go through Impl::perform(), which sets the
 * per-request options and runs the transfer. Meanwhile libcurl calls on_body and on_progress with
 * a Transfer from the caller's stack. Options stay on the handle between requests, so post() and
 * get() must set or undo what the other could leave behind.
 */
#include "https_client/https_client.h"

#include <fmt/format.h>

#include "curl_library.h"

namespace https_client {

namespace {

constexpr std::string_view kHttpsScheme = "https://";

// Some of these codes start in the callbacks below: a stop request gives
// CURLE_ABORTED_BY_CALLBACK, a failing sink CURLE_WRITE_ERROR, and add_extra_trust returns
// CURLE_SSL_CACERT_BADFILE, which counts as a failed connection. Exceeding the redirect limit
// falls to Other.
FailureKind classify(CURLcode code) {
  switch (code) {
  case CURLE_OPERATION_TIMEDOUT: return FailureKind::Timeout;
  case CURLE_COULDNT_CONNECT:
  case CURLE_COULDNT_RESOLVE_HOST:
  case CURLE_COULDNT_RESOLVE_PROXY:
  case CURLE_SSL_CONNECT_ERROR:
  case CURLE_PEER_FAILED_VERIFICATION:
  case CURLE_SSL_CACERT_BADFILE:
  case CURLE_SSL_CERTPROBLEM: return FailureKind::Connect;
  case CURLE_ABORTED_BY_CALLBACK: return FailureKind::Canceled;
  case CURLE_UNSUPPORTED_PROTOCOL: return FailureKind::Refused;
  case CURLE_WRITE_ERROR: return FailureKind::Body;
  default: return FailureKind::Other;
  }
}

// State of one request, shared between perform() and the callbacks. sink and stop are borrowed and
// must outlive the transfer; sink_error carries the sink's own error past libcurl, which hands
// back just a code.
struct Transfer {
  const BodySink *sink = nullptr;
  std::optional<kestrine::Error> sink_error;
  const std::function<bool()> *stop = nullptr;
};

size_t on_body(char *data, size_t size, size_t count, void *user) {
  auto *t = static_cast<Transfer *>(user);
  size_t n = size * count;
  auto r = (*t->sink)(std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(data), n));
  if (!r) {
    t->sink_error = std::move(r.error());
    return 0; // any other count stops the transfer with CURLE_WRITE_ERROR
  }
  return n;
}

// A nonzero result aborts the transfer. The pointer may be set while the std::function behind it
// is empty, and calling an empty one throws, hence both tests.
int on_progress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto *t = static_cast<Transfer *>(user);
  return (t->stop && *t->stop && (*t->stop)()) ? 1 : 0;
}

} // namespace

// Folds ASCII capitals by hand and looks at the scheme alone. A plain http URL of eight characters
// or more fails at index 4, where its colon meets the s.
bool is_https_url(std::string_view url) {
  if (url.size() < kHttpsScheme.size())
    return false;
  for (size_t i = 0; i < kHttpsScheme.size(); ++i) {
    char c = url[i];
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    if (c != kHttpsScheme[i])
      return false;
  }
  return true;
}

struct HttpsClient::Impl {
  const CurlLibrary *api = nullptr;
  ClientOptions options;
  CURL *curl = nullptr;
  // The handle keeps this buffer's address, so an Impl must not move in memory; the client
  // therefore holds it through a unique_ptr.
  char error_text[CURL_ERROR_SIZE] = {};

  // create() sets api before curl, so a non-null handle implies a usable table, and an Impl
  // abandoned earlier has no handle to free.
  ~Impl() {
    if (curl)
      api->easy_cleanup(curl);
  }

  // With a CA file (`user` is the client's Impl): adds its certificates to the trust store
  // libcurl has already loaded with the system's certificates; it never replaces that
  // store.
  static CURLcode add_extra_trust(CURL *, void *ssl_ctx, void *user) {
    const auto *impl = static_cast<const Impl *>(user);
    X509_STORE *store = impl->api->ssl_ctx_get_cert_store(static_cast<SSL_CTX *>(ssl_ctx));
    if (!store || X509_STORE_load_file(store, impl->options.extra_ca_file->c_str()) != 1)
      return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
  }

  TransferResult<int> perform(const std::string &url, Transfer &transfer,
                              const RequestOptions &request) {
    if (!is_https_url(url))
      return std::unexpected(
          TransferError{FailureKind::Refused, "only https URLs are allowed", false});
    // Cleared so that text from an earlier request cannot pass for this one's message.
    error_text[0] = '\0';
    auto timeout = request.timeout.value_or(options.timeout);
    api->easy_setopt(curl, CURLOPT_URL, url.c_str());
    // easy_setopt is variadic and reads a long for this option, so the cast matters; 0 means no
    // limit.
    api->easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    api->easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    api->easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    transfer.stop = &request.stop_requested;
    api->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
    api->easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    api->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

    CURLcode code = api->easy_perform(curl);
    long status = 0;
    api->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (code == CURLE_OK)
      return static_cast<int>(status);

    // The status stays 0 until a response arrives, so a timeout halfway through a 200 body sets
    // status_received, while a refused connection does not.
    TransferError error{classify(code), {}, status != 0};
    if (code == CURLE_WRITE_ERROR && transfer.sink_error)
      error.message = transfer.sink_error->display();
    else if (code == CURLE_UNSUPPORTED_PROTOCOL)
      error.message = "only https URLs are allowed, also for redirects";
    else if (error_text[0] != '\0')
      error.message = error_text;
    else
      error.message = api->easy_strerror(code);
    return std::unexpected(std::move(error));
  }
};

kestrine::Result<HttpsClient> HttpsClient::create(ClientOptions options) {
  auto library = curl_library();
  if (!library)
    return std::unexpected(library.error());
  auto impl = std::make_unique<Impl>();
  impl->api = *library;
  impl->options = std::move(options);
  if (impl->options.extra_ca_file) {
    // Checked here, so that a bad setting is an error of the client and not of a request.
    X509_STORE *probe = X509_STORE_new();
    bool ok = probe && X509_STORE_load_file(probe, impl->options.extra_ca_file->c_str()) == 1;
    X509_STORE_free(probe);
    if (!ok)
      return kestrine::fail("Failed to read CA file `{}`", *impl->options.extra_ca_file);
  }
  impl->curl = impl->api->easy_init();
  if (!impl->curl)
    return kestrine::fail("Failed to initialise libcurl");
  CURL *c = impl->curl;
  const CurlLibrary &api = *impl->api;
  api.easy_setopt(c, CURLOPT_ERRORBUFFER, impl->error_text);
  api.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  api.easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  api.easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  api.easy_setopt(c, CURLOPT_FOLLOWLOCATION, impl->options.follow_redirects ? 1L : 0L);
  api.easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
  api.easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  api.easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  api.easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  if (impl->options.extra_ca_file) {
    api.easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, &Impl::add_extra_trust);
    api.easy_setopt(c, CURLOPT_SSL_CTX_DATA, impl.get()); // stays where it is when the client moves
  }
  return HttpsClient(std::move(impl));
}

HttpsClient::HttpsClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpsClient::HttpsClient(HttpsClient &&) noexcept = default;
HttpsClient &HttpsClient::operator=(HttpsClient &&) noexcept = default;
HttpsClient::~HttpsClient() = default;

TransferResult<Response> HttpsClient::post(const std::string &url, std::string_view content_type,
                                           std::string_view body, size_t max_body,
                                           const RequestOptions &request) {
  CURL *c = impl_->curl;
  const CurlLibrary &api = *impl_->api;
  Response response;
  BodySink collect = [&](std::span<const uint8_t> bytes) -> kestrine::Result<void> {
    // A body of exactly max_body bytes passes: with a limit of 10 and 6 bytes held, 4 more are
    // accepted, while 5 more are refused before anything is appended.
    if (response.body.size() + bytes.size() > max_body)
      return kestrine::fail("the response body is longer than {} bytes", max_body);
    response.body.append(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    return {};
  };
  std::string content_header = fmt::format("Content-Type: {}", content_type);
  curl_slist *headers = api.slist_append(nullptr, content_header.c_str());
  // No "Expect: 100-continue" round trip: the body is small and sent at once.
  headers = api.slist_append(headers, "Expect:");
  api.easy_setopt(c, CURLOPT_HTTPGET, 0L);
  api.easy_setopt(c, CURLOPT_POST, 1L);
  api.easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
  // The size is passed because a string_view promises no terminator. libcurl does not copy
  // POSTFIELDS, so body must stay valid until perform() returns.
  api.easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  api.easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  Transfer transfer;
  transfer.sink = &collect;
  auto status = impl_->perform(url, transfer, request);
  // Detached before the list is freed: the handle keeps the raw pointer, and a later get() would
  // otherwise read freed headers.
  api.easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
  api.easy_setopt(c, CURLOPT_POSTFIELDS, nullptr);
  api.slist_free_all(headers);
  if (!status)
    return std::unexpected(std::move(status.error()));
  response.status = *status;
  return response;
}

// The sink gets the body whatever the final status is, so a 404 page reaches it too; callers learn
// the status after the body has been delivered.
TransferResult<int> HttpsClient::get(const std::string &url, const BodySink &sink,
                                     const RequestOptions &request) {
  CURL *c = impl_->curl;
  const CurlLibrary &api = *impl_->api;
  // Switches the handle back from POST when post() ran before.
  api.easy_setopt(c, CURLOPT_HTTPGET, 1L);
  Transfer transfer;
  transfer.sink = &sink;
  return impl_->perform(url, transfer, request);
}

} // namespace https_client
