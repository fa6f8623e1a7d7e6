/*
 * Serves canned replies over TLS from a background thread, one connection at a time and one
 * request per connection. Construction makes the authority and a localhost certificate, writes the
 * authority's to disk, opens the listener and then starts the thread. Tests add replies and read
 * request counts while the thread runs, so both maps are reached under one mutex. Destruction
 * stops and joins the thread before it releases what the thread uses.
 */
#pragma once
// A loopback HTTPS server for the pack tests, with a certificate authority made when the test
// runs: nothing leaves the machine and no key is kept anywhere.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "support/loopback.h"

namespace hm::testing {

struct HttpReply {
  int status = 200;
  std::string body;
  std::string location;  // for a redirect
};

class TlsServer {
 public:
  // Writes the authority's certificate to `ca_file` for the fetcher to trust.
  explicit TlsServer(const std::filesystem::path& ca_file) {
    EVP_PKEY* ca_key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    X509* ca = make_cert(ca_key, nullptr, ca_key, "Hushmere Test CA", true);
    // The server gets its own key; the authority's key is used just to sign and is freed before
    // the listener opens.
    key_ = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    cert_ = make_cert(key_, ca, ca_key, "localhost", false);
    if (FILE* f = fopen(ca_file.c_str(), "w")) {
      PEM_write_X509(f, ca);
      fclose(f);
    }
    X509_free(ca);
    EVP_PKEY_free(ca_key);

    ctx_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(ctx_, cert_);
    SSL_CTX_use_PrivateKey(ctx_, key_);
    fd_ = listen_on_loopback(port_);
    // Started last, because serve() uses fd_ and ctx_ at once. The members declared after thread_
    // are already built when the constructor body runs.
    thread_ = std::thread([this] { serve(); });
  }
  ~TlsServer() {
    // The loop sees the flag within about 50 ms when idle. The join must come before the socket
    // and context are released, since serve() may still be using them.
    stop_ = true;
    thread_.join();
    close(fd_);
    SSL_CTX_free(ctx_);
    X509_free(cert_);
    EVP_PKEY_free(key_);
  }
  TlsServer(const TlsServer&) = delete;
  TlsServer& operator=(const TlsServer&) = delete;

  std::string base() const { return "https://localhost:" + std::to_string(port_) + "/"; }
  // A second call for the same path replaces the reply, from the next request on. Paths start with
  // a slash, as they do in the request line.
  void route(const std::string& path, HttpReply reply) {
    std::lock_guard<std::mutex> hold(lock_);
    routes_[path] = std::move(reply);
  }
  int requests(const std::string& path) {
    std::lock_guard<std::mutex> hold(lock_);
    // A path nobody asked for reads as 0. Requests answered with 404 are counted too.
    return counts_[path];
  }

 private:
  // A null `issuer` makes a self-signed certificate: its own subject becomes the issuer name. The
  // caller owns the result.
  static X509* make_cert(EVP_PKEY* key, X509* issuer, EVP_PKEY* issuer_key, const char* cn, bool ca) {
    X509* c = X509_new();
    // The field counts from zero, so 2 means X.509 version 3, which extensions require.
    X509_set_version(c, 2);
    // Shared by all servers in the process, so certificates under the same authority name get
    // different serials.
    static long serial = 1;
    ASN1_INTEGER_set(X509_get_serialNumber(c), serial++);
    X509_gmtime_adj(X509_getm_notBefore(c), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c), 86400);
    X509_set_pubkey(c, key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(c), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
    X509_set_issuer_name(c, issuer ? X509_get_subject_name(issuer) : X509_get_subject_name(c));
    X509V3_CTX v3;
    // "hash" is taken from the subject's public key and "keyid" from the issuer's certificate, so
    // the key must be set before this and the authority must be made first.
    X509V3_set_ctx(&v3, issuer ? issuer : c, c, nullptr, nullptr, 0);
    auto add = [&](int nid, const char* value) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
      X509_add_ext(c, ext, -1);
      X509_EXTENSION_free(ext);
    };
    if (ca) {
      add(NID_basic_constraints, "critical,CA:TRUE");
      add(NID_key_usage, "critical,keyCertSign,cRLSign");
      add(NID_subject_key_identifier, "hash");
    } else {
      add(NID_basic_constraints, "critical,CA:FALSE");
      add(NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
      add(NID_authority_key_identifier, "keyid");
    }
    // Signing comes last because the signature covers the names, dates, key and extensions set
    // above.
    X509_sign(c, issuer_key, EVP_sha256());
    return c;
  }

  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const int conn = accept(fd_, nullptr, nullptr);
      if (conn < 0) continue;
      SSL* ssl = SSL_new(ctx_);
      SSL_set_fd(ssl, conn);
      // A failed handshake, such as from a client that rejects the certificate, gets no reply and
      // is not counted.
      if (SSL_accept(ssl) == 1) answer(ssl);
      SSL_shutdown(ssl);
      SSL_free(ssl);
      close(conn);
    }
  }

  void answer(SSL* ssl) {
    std::string request;
    char buf[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const int n = SSL_read(ssl, buf, sizeof buf);
      if (n <= 0) return;
      request.append(buf, static_cast<std::size_t>(n));
    }
    // For "GET /a.zip HTTP/1.1", a is 3 and b is 10, so the path is the 6 characters "/a.zip".
    const std::size_t a = request.find(' '), b = request.find(' ', a + 1);
    const std::string path = request.substr(a + 1, b - a - 1);
    HttpReply reply{404, "not here", ""};
    {
      std::lock_guard<std::mutex> hold(lock_);
      ++counts_[path];
      // The reply is copied while the lock is held, so a slow client does not block route() or
      // requests() during the write.
      if (auto it = routes_.find(path); it != routes_.end()) reply = it->second;
    }
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " X\r\nContent-Length: " +
                       std::to_string(reply.body.size()) + "\r\nConnection: close\r\n";
    if (!reply.location.empty()) head += "Location: " + reply.location + "\r\n";
    head += "\r\n";
    const std::string all = head + reply.body;
    for (std::size_t done = 0; done < all.size();) {
      // SSL_write takes an int length, so large bodies go out in pieces of at most 64 KiB, and
      // `done` advances by what was accepted.
      const int n = SSL_write(ssl, all.data() + done, static_cast<int>(std::min<std::size_t>(all.size() - done, 1 << 16)));
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }

  EVP_PKEY* key_ = nullptr;
  X509* cert_ = nullptr;
  SSL_CTX* ctx_ = nullptr;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex lock_;
  std::map<std::string, HttpReply> routes_;
  std::map<std::string, int> counts_;
};

}  // namespace hm::testing
