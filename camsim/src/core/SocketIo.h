#pragma once
// Blocking socket helpers for the simulator's listeners.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace camsim::net {

// Reads exactly n bytes; false at end of stream or on error.
bool readFull(int fd, void* buffer, std::size_t n);
// Writes all bytes (never raising SIGPIPE); false when the peer is gone.
bool writeFull(int fd, const void* data, std::size_t n);
inline bool writeAll(int fd, std::span<const std::uint8_t> bytes) { return writeFull(fd, bytes.data(), bytes.size()); }
// Appends exactly n bytes to out, growing it as the bytes arrive, so that a length announced by the peer
// reserves nothing before the data is there.
bool readAppend(int fd, std::vector<std::uint8_t>& out, std::uint64_t n);
// Reads and throws away n bytes.
bool discard(int fd, std::uint64_t n);

// A listening TCP socket on a loopback IPv4 address (127.0.0.0/8 only); -1 with a reason.
int listenTcp(const std::string& ipv4, std::uint16_t port, std::string* error);
// A listening Unix-domain stream socket at path (a stale socket file there is replaced); -1 with a reason.
int listenUnix(const std::string& path, std::string* error);

}  // namespace camsim::net
