// The HTTPS client against a loopback server whose certificate is made at test time.
#include <gtest/gtest.h>

#include <httplib.h>

#include "https_client/https_client.h"
#include "https_client/status_reason.h"
#include "loopback_https_server.h"

using namespace https_client;
using https_testing::LoopbackHttpsServer;

namespace {

// 65536 bytes; `/big` answers with three times that, 196608 bytes.
constexpr size_t kMaxBody = 1 << 16;

class HttpsClientTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // Runs before the server thread and any client exist, so the environment is settled by then.
    https_testing::bypass_proxies();
    server = new LoopbackHttpsServer([](httplib::Server &s) {
      s.Post("/echo", [](const httplib::Request &req, httplib::Response &res) {
        // Joins header and body with a bar, so that one comparison checks both.
        res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
      });
      s.Get("/big", [](const httplib::Request &, httplib::Response &res) {
        res.set_content(std::string(3 * kMaxBody, 'x'), "application/octet-stream");
      });
      s.Get("/missing", [](const httplib::Request &, httplib::Response &res) {
        res.status = 404;
        res.set_content("<html>gone</html>", "text/html");
      });
      // The target is plain http, so following this redirect would leave TLS.
      s.Get("/to-http", [](const httplib::Request &, httplib::Response &res) {
        res.set_redirect("http://127.0.0.1:1/file");
      });
      s.Get("/to-big",
            [](const httplib::Request &, httplib::Response &res) { res.set_redirect("/big"); });
      // Routes are kept per method, so the POST in the redirect test needs its own entry beside
      // the GET one.
      s.Post("/to-big",
             [](const httplib::Request &, httplib::Response &res) { res.set_redirect("/big"); });
      s.Get("/stall", [](const httplib::Request &, httplib::Response &res) {
        // Waits at most 100 × 50 ms = 5 s, and ends within about one step once the server is
        // stopping.
        for (int i = 0; i < 100 && !server->stopping(); ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        res.set_content("late", "text/plain");
      });
    });
  }
  static void TearDownTestSuite() {
    // The pointer is cleared only after the destructor has joined the server's threads, because a
    // stalled handler still reads `server->stopping()` through it.
    delete server;
    server = nullptr;
  }

  // Takes the options by value and replaces `extra_ca_file`, so a test can vary the other settings
  // and still accept the server's self-signed certificate.
  static HttpsClient trusting(ClientOptions options = {}) {
    options.extra_ca_file = server->ca_file();
    return std::move(*HttpsClient::create(std::move(options)));
  }

  // One server is shared by the whole suite; being static, it is reachable from the handlers
  // without a capture.
  static inline LoopbackHttpsServer *server = nullptr;
};

// The sink keeps a reference to `out` and appends each piece, so the string must outlive the
// transfer and be cleared before it is used again.
BodySink collect_into(std::string &out) {
  return [&out](std::span<const uint8_t> bytes) -> kestrine::Result<void> {
    out.append(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    return {};
  };
}

TEST_F(HttpsClientTest, PostsTheBodyWithItsContentType) {
  auto client = trusting();
  auto r = client.post(server->url("/echo"), "application/json", R"({"a":1})", kMaxBody);
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, R"(application/json|{"a":1})");
}

TEST_F(HttpsClientTest, StreamsABodyAndAnswersAnyStatus) {
  auto client = trusting();
  std::string body;
  auto big = client.get(server->url("/big"), collect_into(body));
  ASSERT_TRUE(big) << big.error().message;
  EXPECT_EQ(*big, 200);
  EXPECT_EQ(body.size(), 3 * kMaxBody);
  body.clear();
  // A 404 is still a successful transfer: the result holds the status, and the error page reaches
  // the sink.
  auto missing = client.get(server->url("/missing"), collect_into(body));
  ASSERT_TRUE(missing);
  EXPECT_EQ(*missing, 404);
  EXPECT_EQ(body, "<html>gone</html>");
}

// Each row starts one transfer that must fail and names the kind expected. The rows are lambdas,
// so nothing runs until the loop below calls them.
TEST_F(HttpsClientTest, ClassifiesFailures) {
  struct Case {
    const char *name;
    std::function<TransferResult<int>()> run;
    FailureKind kind;
  };
  // Only gives the transfers somewhere to write; its content is not checked.
  std::string sink;
  std::string closed = "https://127.0.0.1:" + std::to_string(https_testing::closed_port()) + "/";
  const Case cases[] = {
      {"untrusted certificate",
       [&] {
         // The default options lack the server's certificate file, so the connection fails before
         // any request is answered.
         return std::move(*HttpsClient::create({})).get(server->url("/big"), collect_into(sink));
       },
       FailureKind::Connect},
      {"closed port", [&] { return trusting().get(closed, collect_into(sink)); },
       FailureKind::Connect},
      {"http URL", [&] { return trusting().get("http://127.0.0.1:1/x", collect_into(sink)); },
       FailureKind::Refused},
      {"redirect to http",
       [&] { return trusting().get(server->url("/to-http"), collect_into(sink)); },
       FailureKind::Refused},
      {"stall",
       [&] {
         // The 300 ms limit passes long before the handler's 5 s are over.
         return trusting().get(server->url("/stall"), collect_into(sink),
                               {std::chrono::milliseconds(300), {}});
       },
       FailureKind::Timeout},
      {"stop request",
       [&] {
         // Without a time limit, only the callback, which answers true whenever asked, can end
         // this transfer early.
         return trusting().get(server->url("/stall"), collect_into(sink),
                               {std::nullopt, [] { return true; }});
       },
       FailureKind::Canceled},
      {"sink refuses",
       [&] {
         return trusting().get(server->url("/big"),
                               [](std::span<const uint8_t>) -> kestrine::Result<void> {
                                 // The error comes from the caller's own sink, yet it is reported
                                 // as a `Body` failure.
                                 return kestrine::fail("enough");
                               });
       },
       FailureKind::Body},
  };
  for (const auto &c : cases) {
    auto r = c.run();
    // A row that succeeds ends the test here, since `r.error()` below needs a failed result.
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().kind, c.kind) << c.name << ": " << r.error().message;
    EXPECT_FALSE(r.error().message.empty()) << c.name;
  }
}

TEST_F(HttpsClientTest, FollowsHttpsRedirectsOnlyWhenAsked) {
  std::string body;
  auto followed = trusting().get(server->url("/to-big"), collect_into(body));
  ASSERT_TRUE(followed);
  EXPECT_EQ(*followed, 200);
  EXPECT_EQ(body.size(), 3 * kMaxBody);
  ClientOptions no_redirects;
  no_redirects.follow_redirects = false;
  auto not_followed =
      trusting(no_redirects).post(server->url("/to-big"), "text/plain", "", kMaxBody);
  ASSERT_TRUE(not_followed);
  // `set_redirect` answers 302 by default, and with following switched off that status comes back
  // as the result.
  EXPECT_EQ(not_followed->status, 302);
}

TEST_F(HttpsClientTest, RefusesAnAnswerOverTheLimit) {
  // The echo is `text/plain|` plus 100 letters, 111 bytes against a limit of 10.
  auto r = trusting().post(server->url("/echo"), "text/plain", std::string(100, 'y'), 10);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, FailureKind::Body);
  EXPECT_EQ(r.error().message, "the response body is longer than 10 bytes");
  // The status line arrives before the body that breaks the limit, so the error still records that
  // an answer had begun.
  EXPECT_TRUE(r.error().status_received);
}

TEST(HttpsClientOptions, AnUnreadableCaFileIsAnError) {
  ClientOptions options;
  options.extra_ca_file = "/nonexistent/ca.pem";
  // The file is read while the client is created, so a bad path shows up here and not at the first
  // request.
  auto c = HttpsClient::create(options);
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error().display(), "Failed to read CA file `/nonexistent/ca.pem`");
}

TEST(StatusText, NumberAndReason) {
  EXPECT_EQ(status_text(404), "404 Not Found");
  EXPECT_EQ(status_text(200), "200 OK");
  EXPECT_EQ(status_text(503), "503 Service Unavailable");
  // A code without a known reason keeps its number and gets a placeholder text.
  EXPECT_EQ(status_text(599), "599 <unknown status code>");
}

TEST(HttpsUrl, SchemeCheck) {
  EXPECT_TRUE(is_https_url("https://a/"));
  // The scheme is compared without regard to case, and both slashes must follow the colon.
  EXPECT_TRUE(is_https_url("HTTPS://a/"));
  EXPECT_FALSE(is_https_url("http://a/"));
  EXPECT_FALSE(is_https_url("https:/a"));
  EXPECT_FALSE(is_https_url("file:///x"));
}

} // namespace
