#include "panels/orvo/modview/text_fingerprint.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <algorithm>
#include <array>

namespace hm {
namespace {

void put_u64(EVP_MAC_CTX* mac, std::uint64_t v) {
  std::array<unsigned char, 8> b{};
  for (std::size_t i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
  EVP_MAC_update(mac, b.data(), b.size());
}

// The provider's MAC is fetched once; each call works on its own context.
EVP_MAC* siphash_mac() {
  static EVP_MAC* const mac = EVP_MAC_fetch(nullptr, "SIPHASH", nullptr);
  return mac;
}

}  // namespace

std::uint64_t text_fingerprint(const std::optional<std::string>& text) {
  if (!text) return 0xd1fba762150c532cULL;
  // Without the provider every text reads as 0; the tests make sure the provider is there.
  EVP_MAC_CTX* mac = siphash_mac() ? EVP_MAC_CTX_new(siphash_mac()) : nullptr;
  if (!mac) return 0;
  std::array<unsigned char, 16> key{};
  unsigned int c_rounds = 1, d_rounds = 3;
  std::size_t size = 8;
  const OSSL_PARAM params[] = {OSSL_PARAM_construct_size_t(OSSL_MAC_PARAM_SIZE, &size),
                               OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_C_ROUNDS, &c_rounds),
                               OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_D_ROUNDS, &d_rounds), OSSL_PARAM_construct_end()};
  std::array<unsigned char, 8> out{};
  std::size_t out_len = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text->data());
  const std::size_t n = text->size(), m = std::min<std::size_t>(n, 512);
  const bool ok = EVP_MAC_init(mac, key.data(), key.size(), params) == 1;
  if (ok) {
    put_u64(mac, n);
    put_u64(mac, m);
    EVP_MAC_update(mac, bytes, m);
    put_u64(mac, m);
    EVP_MAC_update(mac, bytes + (n - m), m);
  }
  const bool done = ok && EVP_MAC_final(mac, out.data(), &out_len, out.size()) == 1 && out_len == 8;
  EVP_MAC_CTX_free(mac);
  if (!done) return 0;
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(out[i]) << (8 * i);
  return v;
}

}  // namespace hm
