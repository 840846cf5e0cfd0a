// libFuzzer target of the update service's answer reader. Any bytes give an answer or
// one line of error; every offer that is read has a signed text, which read back as an
// offer gives the same text, and whose verification is a result, never a crash.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "quillstone/update/update_response.h"

namespace {

void check(bool ok, const char *what) {
  if (!ok) {
    std::fprintf(stderr, "update_response_fuzzer: %s\n", what);
    std::abort();
  }
}

const crypto::Ed25519PublicKey &key() {
  static const auto k = [] {
    uint8_t raw[32] = {3};
    return crypto::Ed25519PublicKey::from_bytes(raw).value();
  }();
  return k;
}

void check_offer(const quillstone::update::SignedUpdate &offer) {
  auto text = offer.release.signed_text();
  check(text.has_value(), "an offer that was read has no signed text");
  std::string again = "{\"signature\":\"\"," + text->substr(1);
  auto reread = quillstone::update::SignedUpdate::from_json(again);
  check(reread.has_value(), "the signed text does not read back");
  check(reread->release.signed_text().value() == *text, "the signed text changes when read back");
  (void)offer.verify(key());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string_view body(reinterpret_cast<const char *>(data), size);
  auto response = quillstone::update::UpdateResponse::from_json(body);
  if (!response) {
    check(response.error().display().find('\n') == std::string::npos,
          "error of more than one line");
    return 0;
  }
  if (response->minor_update)
    check_offer(*response->minor_update);
  if (response->major_update)
    check_offer(*response->major_update);
  return 0;
}
