#pragma once
// Runs Debian's redis-server for a test: on a free port of `bind` (127.0.0.1 by default), with
// nothing saved to disk, ended by its PID. It can be stopped and started again on the same port,
// as an operator restarting Redis would (its data gone, since nothing is saved).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace rooms_test {

// A TCP port nobody listens on now (the kernel's pick); the caller binds it soon after.
inline uint16_t FreeTcpPort(const std::string& bind = "127.0.0.1") {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  inet_pton(AF_INET, bind.c_str(), &a.sin_addr);
  socklen_t len = sizeof a;
  uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

class RedisProcess {
 public:
  // `prefix` runs the server through another program first (e.g. `ip netns exec NAME`); `fixedPort`
  // (0: a free one) suits a host of the test's own, where nobody else listens.
  explicit RedisProcess(std::string bind = "127.0.0.1", std::vector<std::string> prefix = {}, uint16_t fixedPort = 0)
      : bind_(std::move(bind)), prefix_(std::move(prefix)) {
    for (int attempt = 0; attempt < 5 && !Running(); ++attempt) {
      port = fixedPort ? fixedPort : FreeTcpPort(bind_);
      if (port != 0) Start();
    }
  }
  ~RedisProcess() { Stop(SIGKILL); }
  RedisProcess(const RedisProcess&) = delete;
  RedisProcess& operator=(const RedisProcess&) = delete;

  // Starts it on `port` and waits (bounded) for its ready line; false if it did not come.
  bool Start(double seconds = 20) {
    int out[2];
    if (pipe(out) != 0) return false;
    pid = fork();
    if (pid == 0) {
      dup2(out[1], 1);
      dup2(out[1], 2);
      close(out[0]);
      std::vector<std::string> all = prefix_;
      for (std::string a :
           std::vector<std::string>{"redis-server", "--port", std::to_string(port), "--bind", bind_, "--save", "",
                                    "--appendonly", "no", "--protected-mode", "no", "--daemonize", "no"})
        all.push_back(a);
      std::vector<char*> argv;
      for (auto& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    std::string text;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    bool ready = false;
    while (!ready && std::chrono::steady_clock::now() < deadline) {
      pollfd p{out[0], POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[512];
      ssize_t n = read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      text.append(buf, size_t(n));
      ready = text.find("Ready to accept connections") != std::string::npos;
    }
    close(out[0]);  // redis ignores SIGPIPE, so its later log lines are simply lost
    if (!ready) Stop(SIGKILL);
    return ready;
  }
  // Ends it by its PID and reaps it.
  void Stop(int sig = SIGTERM) {
    if (pid <= 0) return;
    kill(pid, sig);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  bool Running() const { return pid > 0; }
  std::string Address() const { return bind_ + ":" + std::to_string(port); }

  pid_t pid = -1;
  uint16_t port = 0;

 private:
  std::string bind_;
  std::vector<std::string> prefix_;
};

}  // namespace rooms_test
