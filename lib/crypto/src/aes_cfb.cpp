/*
 * Encrypts and decrypts through one shared loop, the two public functions differing only in the
 * direction flag they pass. A fresh context is made for each call, so no state passes from one
 * text to the next.
 */
#include "crypto/aes_cfb.h"

#include <algorithm>
#include <climits>
#include <memory>

#include <openssl/evp.h>

namespace crypto {
namespace {

struct CtxFree {
  void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};

// Runs the stream cipher one way over `in`; CFB needs no padding and no final block.
kestrine::Result<std::string> run(const AesKey &key, const AesIv &iv, std::string_view in,
                                  int encrypt) {
  // The owner frees the context on the failure returns too.
  std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cfb128(), nullptr, key.data(), iv.data(),
                                encrypt) != 1)
    return kestrine::fail("AES-256-CFB could not be set up");
  std::string out(in.size(), '\0');
  size_t done = 0;
  while (done < in.size()) {
    // OpenSSL takes the length as an int, so longer input goes in pieces. The context carries the
    // CFB state across them, so the cuts do not alter the output.
    int piece = int(std::min<size_t>(in.size() - done, INT_MAX / 2));
    int written = 0;
    // Each piece must yield as many bytes as it takes, since done serves as the offset into both
    // buffers.
    if (EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char *>(out.data() + done), &written,
                         reinterpret_cast<const unsigned char *>(in.data() + done), piece) != 1 ||
        written != piece)
      return kestrine::fail("AES-256-CFB failed");
    done += size_t(piece);
  }
  return out;
}

} // namespace

kestrine::Result<std::string> aes256_cfb_encrypt(const AesKey &key, const AesIv &iv,
                                                 std::string_view plain) {
  return run(key, iv, plain, 1);
}

kestrine::Result<std::string> aes256_cfb_decrypt(const AesKey &key, const AesIv &iv,
                                                 std::string_view cipher) {
  return run(key, iv, cipher, 0);
}

} // namespace crypto
