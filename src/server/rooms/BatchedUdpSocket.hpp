#pragma once
// A batched UDP path beneath ENet's protocol, for a server host's socket. libenet reads and writes
// every datagram through its platform functions enet_socket_receive and enet_socket_send, and calls
// them through its symbol table; BatchedUdpSocket.cpp defines both, so the process's definitions are
// the ones libenet calls (ordinary ELF interposition, as with malloc). For a socket attached here a
// receive is served from one recvmmsg of up to kReceiveBatch datagrams, and a send is copied into a
// batch that goes to the kernel in one sendmmsg when Flush or Wait is called (or the batch is full).
// Every other socket of the process (clients, the tests' links) goes to libenet's own functions.
//
// The owner services ENet with a zero timeout and waits with Wait instead: ENet's own wait sees only
// the kernel's queue, not datagrams already read into the batch.
//
// Datagrams ENet cannot use are dropped here and counted: empty ones (ENet takes a zero-length read
// for an empty socket and would stop reading for that service call) and ones longer than ENet's
// largest (libenet fails the whole service call on a truncated read).
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace server::rooms {

class BatchedUdpSocket {
 public:
  static constexpr size_t kReceiveBatch = 64;
  static constexpr size_t kSendBatch = 256;
  // ENet's largest datagram (ENET_PROTOCOL_MAXIMUM_MTU); a longer one arrives truncated.
  static constexpr size_t kMaxDatagram = 4096;

  struct Counters {
    uint64_t receiveCalls = 0;  // recvmmsg calls that returned datagrams
    uint64_t received = 0;      // datagrams handed to ENet
    uint64_t sendCalls = 0;     // sendmmsg calls that sent something
    uint64_t sent = 0;          // datagrams the kernel took
    uint64_t dropped = 0;       // empty or oversized datagrams read and dropped
    uint64_t sendFailures = 0;  // datagrams the kernel refused (a full buffer): lost, as on the wire
  };

  // Serves `fd` (an ENet host's socket) until destroyed, which flushes. Batches only when libenet
  // calls this file's functions (see interposed()) and the fd is not served already; else Flush
  // does nothing and Wait still waits.
  explicit BatchedUdpSocket(int fd);
  ~BatchedUdpSocket();
  BatchedUdpSocket(const BatchedUdpSocket&) = delete;
  BatchedUdpSocket& operator=(const BatchedUdpSocket&) = delete;

  // Hands the batched sends to the kernel.
  void Flush();
  // Flushes, then waits up to `timeoutMs` for a datagram or a Wake; true when a datagram is ready
  // (read already or waiting in the kernel).
  bool Wait(int timeoutMs);
  // Ends a Wait early; safe from any thread.
  void Wake();

  bool batching() const { return attached_; }
  const Counters& counters() const { return counters_; }
  // Whether libenet's calls reach this file's functions (true unless libenet was linked in a way
  // that binds its calls to its own copies).
  static bool interposed();

  // For the interposed functions: ENet's send and receive on this socket, with its IPv4 address
  // (host in network order, port in host order) and results (-1 an error, 0 nothing, else bytes).
  int Send(uint32_t host, uint16_t port, const struct iovec* buffers, size_t bufferCount);
  int Receive(uint32_t& host, uint16_t& port, const struct iovec* buffers, size_t bufferCount);

 private:
  int Refill();

  int fd_;
  int wakeFd_ = -1;
  bool attached_ = false;
  Counters counters_;
  // Receives: kReceiveBatch slots of kMaxDatagram bytes.
  std::vector<uint8_t> inBytes_;
  std::vector<struct mmsghdr> inHeaders_;
  std::vector<struct iovec> inVectors_;
  std::vector<struct sockaddr_in> inAddresses_;
  size_t inCount_ = 0, inNext_ = 0;
  // Sends: datagrams back to back in outBytes_, one header each.
  std::vector<uint8_t> outBytes_;
  size_t outUsed_ = 0;
  std::vector<struct mmsghdr> outHeaders_;
  std::vector<struct iovec> outVectors_;
  std::vector<struct sockaddr_in> outAddresses_;
  size_t outCount_ = 0;
};

}  // namespace server::rooms
