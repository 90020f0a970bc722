#pragma once
// Runs the real vantrell-rooms program on a 127.x address with a free port; its log goes to a file.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace rooms_test {

inline std::string RoomsBinary() {
  const char* dir = std::getenv("VANTRELL_BINARY_DIR");
  return std::string(dir ? dir : ".") + "/apps/vantrell-rooms/vantrell-rooms";
}

class RoomsProcess {
 public:
  // Starts the program and waits (bounded) for its "listening on" line. `prefix` runs it through
  // another program first (e.g. `ip netns exec NAME` for a test host).
  explicit RoomsProcess(std::vector<std::string> args, double startSeconds = 30, std::vector<std::string> prefix = {}) {
    static int counter = 0;
    logPath = "/tmp/vantrell-rooms-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".log";
    int out[2];
    if (pipe(out) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(out[1], 1);
      int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(log, 2);
      close(out[0]);
      std::vector<std::string> all = prefix;
      all.push_back(RoomsBinary());
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (auto& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    outFd = out[0];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(startSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{outFd, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) {
        if (Exited()) break;
        continue;
      }
      char buf[256];
      ssize_t n = read(outFd, buf, sizeof buf);
      if (n <= 0) break;
      stdoutText.append(buf, size_t(n));
      // "listening on HOST:PORT (...": the node may listen on another 127.x address.
      auto at = stdoutText.find("listening on ");
      auto space = at == std::string::npos ? at : stdoutText.find(' ', at + 13);
      auto colon = space == std::string::npos ? space : stdoutText.rfind(':', space);
      if (colon != std::string::npos && colon > at) {
        port = uint16_t(std::atoi(stdoutText.c_str() + colon + 1));
        break;
      }
    }
  }
  ~RoomsProcess() {
    if (pid > 0 && !Exited()) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (outFd >= 0) close(outFd);
    std::remove(logPath.c_str());
  }

  bool Exited() {
    // waitpid hands out a child's status once, so the result is kept for later calls.
    if (exited) return true;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
      exited = true;
      // Death by signal maps to 128 plus its number: SIGKILL (9) gives 137.
      exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return exited;
  }
  // Sends the signal and waits (bounded) for the exit code; -1 if it did not exit.
  int Stop(int sig = SIGTERM, double seconds = 20) {
    if (!Exited()) kill(pid, sig);
    return WaitExit(seconds);
  }
  int WaitExit(double seconds = 20) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!Exited() && std::chrono::steady_clock::now() < deadline) usleep(5000);
    return exited ? exitCode : -1;
  }
  std::string Log() const {
    std::ifstream in(logPath);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  pid_t pid = -1;
  int outFd = -1;
  uint16_t port = 0;
  bool exited = false;
  int exitCode = -1;
  std::string logPath;
  std::string stdoutText;
};

}  // namespace rooms_test
