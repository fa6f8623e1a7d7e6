#pragma once
// A listening TCP socket on the loopback address at a port the system picks, for test servers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace hm::testing {

// The socket, its port in `port`.
inline int listen_on_loopback(int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  listen(fd, 16);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

}  // namespace hm::testing
