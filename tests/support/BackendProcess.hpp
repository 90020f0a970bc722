#pragma once
// A real vantrell-backend process for end-to-end tests: started with a config file and a database,
// waited for until it prints the port it listens on, stopped with a signal; and haproxy in front of
// several of them.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace backendtest {

inline std::string BackendBinary() {
  const char* b = std::getenv("VANTRELL_BINARY_DIR");
  return std::string(b ? b : VANTRELL_TEST_BINARY_DIR) + "/apps/vantrell-backend/vantrell-backend";
}

class BackendProcess {
 public:
  // `env` entries are "NAME=value", added to this process's environment.
  BackendProcess(const std::vector<std::string>& args, const std::vector<std::string>& env,
                 const std::string& stderrPath) {
    // A test that kills the process mid-call must see a failed write, not die of SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, stderrPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    std::vector<std::string> argStore{BackendBinary()};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) envStore.emplace_back(*e);
    envStore.insert(envStore.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    out_ = out[0];
  }
  ~BackendProcess() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }

  // The port from the "listening on" line, or 0 when the process ended or said nothing in time.
  int WaitForPort(std::chrono::seconds deadline = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    std::string& text = output_;
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 200) > 0) {
        char buf[256];
        const ssize_t n = read(out_, buf, sizeof buf);
        if (n <= 0) return 0;
        text.append(buf, static_cast<std::size_t>(n));
        const auto at = text.find("listening on ");
        const auto nl = text.find('\n', at == std::string::npos ? 0 : at);
        if (at != std::string::npos && nl != std::string::npos) {
          const auto line = text.substr(at, nl - at);
          return std::atoi(line.substr(line.rfind(':') + 1).c_str());
        }
      }
    }
    return 0;
  }
  // Exit status after the process ends (waits up to the deadline); -1 if it is still running.
  int Wait(std::chrono::seconds deadline = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      const pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      usleep(20000);
    }
    return -1;
  }
  // What the process printed on stdout up to its "listening on" line.
  const std::string& output() const { return output_; }
  void Signal(int sig) { kill(pid_, sig); }
  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool exited_ = false;
  std::string output_;
};

// CPU time the process's threads have run so far, in microseconds (the sum of their schedstat run
// times, nanosecond resolution); -1 when it cannot be read.
inline double ProcessCpuMicros(pid_t pid) {
  std::error_code ec;
  double ns = 0;
  bool any = false;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream in(task.path() / "schedstat");
    double run = 0;
    if (in >> run) {
      ns += run;
      any = true;
    }
  }
  return any ? ns / 1000.0 : -1;
}

// A status line of /proc/PID/status in kB ("VmRSS", "VmHWM"); -1 when absent.
inline long ProcessStatusKb(pid_t pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key + ":", 0) == 0) return std::atol(line.c_str() + key.size() + 1);
  return -1;
}

// A free TCP port on 127.0.0.1 (another program may still take it before it is used).
inline int FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  close(s);
  return ntohs(addr.sin_port);
}

inline void Replace(std::string& text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

inline const char* kHaproxy = "/usr/sbin/haproxy";

// haproxy in the foreground on a config file, stopped with its owner.
class Proxy {
 public:
  Proxy(const std::string& config, const std::string& logPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    std::vector<std::string> args{kHaproxy, "-db", "-f", config};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, kHaproxy, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Proxy() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  Proxy(const Proxy&) = delete;
  Proxy& operator=(const Proxy&) = delete;
  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// The sample proxy config (assets/backend/haproxy.cfg) on a free port in front of `ports`.
inline std::string ProxyConfigFor(std::string config, int proxyPort, const std::vector<int>& ports) {
  Replace(config, "127.0.0.1:8080", "127.0.0.1:" + std::to_string(proxyPort));
  for (std::size_t i = 0; i < ports.size(); ++i)
    Replace(config, "127.0.0.1:808" + std::to_string(i + 1), "127.0.0.1:" + std::to_string(ports[i]));
  return config;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace backendtest
