// An HTTPS client over libcurl with the system's TLS trust and proxy settings.
//
//   auto client = HttpsClient::create({.timeout = std::chrono::seconds(5), .follow_redirects =
//   false}); auto r = client->post("https://updates.example.com/v1/updates/check",
//   "application/json", body,
//                         kMaxBody);
//   if (!r && r.error().kind == FailureKind::Timeout) ...   // classified failures
//   r->status == 200, r->body == "{...}"
//
// What it always does: https only, for the first URL and for every redirect; the peer's
// certificate and host name are verified against the system's trust store (a CA file
// setting only adds certificates to it, never replaces it); TLS 1.2 or later; proxies
// from the environment (`https_proxy`, `no_proxy`) as libcurl reads them. Nothing of a
// request or a response is logged. A client serves one request at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "support/error.h"

namespace https_client {

/// The most redirects one request follows.
inline constexpr long kMaxRedirects = 10;

/// Why a request ended without a complete response.
enum class FailureKind : uint8_t {
  Timeout,  ///< the request's time limit passed
  Connect,  ///< no connection: refused, unresolved, or the TLS handshake or verification failed
  Canceled, ///< the caller's stop request was seen
  Refused,  ///< a URL or redirect that is not https
  Body,     ///< the body sink or the body limit stopped the transfer
  Other,    ///< anything else libcurl reports
};

struct TransferError {
  FailureKind kind = FailureKind::Other;
  std::string message;          ///< one line; libcurl's detail where it has one
  bool status_received = false; ///< a status line had arrived when it failed

  kestrine::Error to_error() const { return kestrine::Error(message); }
};

template <class T> using TransferResult = std::expected<T, TransferError>;

struct ClientOptions {
  /// The limit of a whole request (waiting for the response and reading its body);
  /// zero for none. A request may set its own.
  std::chrono::milliseconds timeout{0};
  /// A PEM file of certificates trusted in addition to the system's.
  std::optional<std::string> extra_ca_file;
  /// Whether redirects (https only) are followed; when not, a 3xx is the response.
  bool follow_redirects = true;
};

struct Response {
  int status = 0;
  std::string body;
};

/// Receives the body as it arrives; an error stops the transfer with `FailureKind::Body`.
using BodySink = std::function<kestrine::Result<void>(std::span<const uint8_t>)>;

struct RequestOptions {
  /// Replaces the client's time limit for this request.
  std::optional<std::chrono::milliseconds> timeout;
  /// Polled while the request runs (at least once a second); true stops it with
  /// `FailureKind::Canceled`.
  std::function<bool()> stop_requested;
};

class HttpsClient {
public:
  /// Fails when libcurl cannot be set up or the CA file cannot be read.
  static kestrine::Result<HttpsClient> create(ClientOptions options);

  HttpsClient(HttpsClient &&) noexcept;
  HttpsClient &operator=(HttpsClient &&) noexcept;
  ~HttpsClient();

  /// POSTs `body` with the content type `content_type` and reads the whole answer,
  /// refusing one longer than `max_body` bytes. Any status is a response.
  TransferResult<Response> post(const std::string &url, std::string_view content_type,
                                std::string_view body, size_t max_body,
                                const RequestOptions &request = {});

  /// GETs `url` and hands the body to `sink` as it arrives; answers the status.
  TransferResult<int> get(const std::string &url, const BodySink &sink,
                          const RequestOptions &request = {});

private:
  struct Impl;
  explicit HttpsClient(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

/// Whether `url` names the https scheme (letters in any case).
bool is_https_url(std::string_view url);

} // namespace https_client
