#include "engine/dsp/druvon/pack_fetch.h"

#include <curl/curl.h>
#include <openssl/evp.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>

#include "engine/util/user_files.h"

namespace hm {

namespace fs = std::filesystem;

namespace {

std::mutex g_seam_lock;
std::optional<fs::path> g_ca_file;
std::optional<std::uint64_t> g_cap;

std::optional<fs::path> test_ca_file() {
  std::lock_guard<std::mutex> hold(g_seam_lock);
  return g_ca_file;
}

// Built once, by a function-local static in fetch_url, so first fetches on several threads do not
// each initialise libcurl.
struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// The pointers are borrowed and must outlive curl_easy_perform. No lock is needed, because libcurl
// calls both callbacks on the thread that runs it.
struct Transfer {
  const FetchSink* sink = nullptr;
  const FetchProgress* progress = nullptr;
  CURL* curl = nullptr;
  const JobStop* stop = nullptr;
  std::uint64_t max_bytes = 0;
  std::uint64_t received = 0;
  long status = 0;
  std::string fault;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  if (stop_requested(t->stop)) {
    t->fault = kFetchStopped;
    return 0;
  }
  if (t->status == 0) curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &t->status);
  // Taking fewer bytes than given makes libcurl abort; with no fault set, fetch_url reports the
  // HTTP status instead.
  if (t->status >= 400) return 0;  // an error page is not the body asked for
  // Tested before the sink runs, so the sink never gets more than max_bytes: with a cap of 100 and
  // 90 received, a piece of 10 passes and one of 11 ends the download.
  if (t->received + n > t->max_bytes) {
    t->fault = "the download is larger than " + std::to_string(t->max_bytes) + " bytes";
    return 0;
  }
  if (std::string fault = (*t->sink)(data, n); !fault.empty()) {
    t->fault = std::move(fault);
    return 0;
  }
  t->received += n;
  curl_off_t total = -1;
  curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
  (*t->progress)(t->received, total > 0 ? static_cast<std::uint64_t>(total) : 0);
  return n;
}

// Also called while no byte arrives, so a stalled transfer notices a stop too.
int on_idle(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (!t->stop || !t->stop->stop_requested()) return 0;
  t->fault = kFetchStopped;
  return 1;
}

std::string fetch_file(std::string_view url, const FetchSink& sink, const FetchProgress& progress,
                       std::uint64_t max_bytes, const JobStop* stop) {
  const std::string path(url.substr(7));
  if (auto fault = regular_file_fault(path)) return "cannot read " + path + ": " + *fault;
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot read " + path + ": " + std::strerror(errno);
  std::error_code ec;
  const std::uint64_t size = fs::file_size(path, ec);
  if (ec) return "cannot read " + path + ": " + ec.message();
  if (size > max_bytes) return "the download is larger than " + std::to_string(max_bytes) + " bytes";
  std::vector<char> buf(64 * 1024);
  std::uint64_t done = 0;
  while (done < size) {
    if (stop_requested(stop)) return kFetchStopped;
    // Never asks past the size measured above: 150000 bytes come as 65536, 65536 and 18928. A file
    // that shrinks meanwhile yields no bytes and ends as a read error, not as a short success.
    in.read(buf.data(), static_cast<std::streamsize>(std::min<std::uint64_t>(buf.size(), size - done)));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got == 0) return "cannot read " + path + ": " + std::strerror(errno ? errno : EIO);
    if (std::string fault = sink(buf.data(), got); !fault.empty()) return fault;
    done += got;
  }
  progress(size, size);
  return "";
}

}  // namespace

void set_fetch_ca_file_for_tests(std::optional<fs::path> ca_file) {
  std::lock_guard<std::mutex> hold(g_seam_lock);
  g_ca_file = std::move(ca_file);
}

void set_download_cap_for_tests(std::optional<std::uint64_t> max_bytes) {
  std::lock_guard<std::mutex> hold(g_seam_lock);
  g_cap = max_bytes;
}

std::uint64_t download_cap() {
  std::lock_guard<std::mutex> hold(g_seam_lock);
  // A test can lower the limit but not raise it. fetch_url does not consult this value itself; a
  // caller has to pass it as max_bytes.
  return g_cap ? std::min(*g_cap, kMaxDownloadBytes) : kMaxDownloadBytes;
}

std::string fetch_url(std::string_view url, const FetchSink& sink, const FetchProgress& progress,
                      std::uint64_t max_bytes, const JobStop* stop) {
  max_bytes = std::min(max_bytes, kMaxDownloadBytes);
  if (url.rfind("file://", 0) == 0) return fetch_file(url, sink, progress, max_bytes, stop);
  if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0)
    return "not a URL: " + std::string(url);
  static CurlGlobal global;
  const std::string address(url);
  CURL* curl = curl_easy_init();
  if (!curl) return "download failed (" + address + "): cannot start the HTTP client";
  Transfer t;
  t.sink = &sink;
  t.progress = &progress;
  t.curl = curl;
  t.max_bytes = max_bytes;
  t.stop = stop;
  char message[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect may only lead to https: a pack never comes down a plain connection it did not ask for.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (auto ca = test_ca_file()) curl_easy_setopt(curl, CURLOPT_CAINFO, ca->c_str());
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
  // A stalled server is given up after 600 s without a byte; a slow but live one is not.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 600L);
  // Keeps libcurl from using signals for its timeouts, which would disturb a process with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &on_idle);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  // Progress calls are off by default; without this on_idle would not run, and a stalled transfer
  // would miss a stop.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Hushmere");
  const CURLcode rc = curl_easy_perform(curl);
  // A response without a body never reaches on_body, so its status is still unread here.
  if (t.status == 0) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &t.status);
  curl_easy_cleanup(curl);
  // The order matters: a callback that aborts makes libcurl return an error of its own, so the
  // recorded fault and then the HTTP status are looked at before rc.
  if (!t.fault.empty()) return t.fault;
  if (t.status >= 400) return "download failed (" + address + "): HTTP " + std::to_string(t.status);
  if (rc != CURLE_OK) {
    const std::string why = message[0] ? message : curl_easy_strerror(rc);
    if (t.received > 0) return "download interrupted: " + why;
    return "download failed (" + address + "): " + why;
  }
  if (t.received == 0) progress(0, 0);
  return "";
}

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
  EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), EVP_sha256(), nullptr);
}

Sha256::~Sha256() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_)); }

void Sha256::update(const char* data, std::size_t size) {
  EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), data, size);
}

// Finalises the context, so call it once, after the last update. Each byte gives two digits, high
// half first: 0xA7 becomes "a7".
std::string Sha256::hex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), digest, &len);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < len; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

std::string sha256_hex(std::string_view bytes) {
  Sha256 h;
  h.update(bytes.data(), bytes.size());
  return h.hex();
}

}  // namespace hm
