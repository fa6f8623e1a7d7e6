/*
 * Hashes the namespace bytes followed by the plug-in id with SHA-1, then stamps the version and
 * variant bits, so the same id always yields the same class id.
 */
#include "vst3/class_ids.h"

#include <openssl/evp.h>

namespace hm::vst3 {

Tuid class_id_for(std::string_view clap_plugin_id) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_size = 0;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr);
  EVP_DigestUpdate(ctx, kClassIdNamespace.bytes, sizeof kClassIdNamespace.bytes);
  EVP_DigestUpdate(ctx, clap_plugin_id.data(), clap_plugin_id.size());
  EVP_DigestFinal_ex(ctx, digest, &digest_size);
  EVP_MD_CTX_free(ctx);
  Tuid id{};
  // SHA-1 yields 20 bytes; the last four are dropped.
  for (int i = 0; i < 16; ++i) id.bytes[i] = digest[i];
  id.bytes[6] = static_cast<uint8_t>((id.bytes[6] & 0x0F) | 0x50);  // version 5
  id.bytes[8] = static_cast<uint8_t>((id.bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return id;
}

}  // namespace hm::vst3
