#pragma once
// Downloads from the pack server: file:// (the user's own disk), http and https. TLS is always
// verified and redirects never leave https. A body streams to its sink; nothing is reserved from
// what the server announces.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/jobs/background_jobs.h"

namespace hm {

// Called with the bytes received so far and the total the server announced (0 when none).
using FetchProgress = std::function<void(std::uint64_t received, std::uint64_t total)>;
// Takes one piece of the body; a fault text stops the download with that text.
using FetchSink = std::function<std::string(const char* data, std::size_t size)>;

// No download is ever larger than this.
inline constexpr std::uint64_t kMaxDownloadBytes = 4ull << 30;

// [any-thread] streams the body of `url` into `sink`, at most `max_bytes` of it; "" or "not a
// URL: {}", "cannot read {}: {}", "download failed ({}): {}", "download failed ({}): HTTP {}",
// "download interrupted: {}", "the download is larger than {} bytes"; a job told to `stop` gives
// up within about a second with kFetchStopped
std::string fetch_url(std::string_view url, const FetchSink& sink, const FetchProgress& progress,
                      std::uint64_t max_bytes = kMaxDownloadBytes, const JobStop* stop = nullptr);

inline constexpr char kFetchStopped[] = "the download was stopped";

// [any-thread] the SHA-256 digest of bytes fed in pieces, as 64 lower-case hex digits
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void update(const char* data, std::size_t size);
  std::string hex();

 private:
  void* ctx_;
};
// [any-thread] the digest of one byte string
std::string sha256_hex(std::string_view bytes);

// Test seams, in process only: the certificate authority file the fetcher trusts besides the
// system's (none: the system's alone), and a lower cap on every download.
void set_fetch_ca_file_for_tests(std::optional<std::filesystem::path> ca_file);
void set_download_cap_for_tests(std::optional<std::uint64_t> max_bytes);
// [any-thread] the cap in force
std::uint64_t download_cap();

}  // namespace hm
