#pragma once
// Separate test hosts on one machine: a network namespace per host, each with a veth link to a
// bridge in a switch namespace of its own, and every link delayed both ways (vde_switch and
// wirefilter, since this kernel has no netem). Everything is made by the test with names unique
// to the run, and removed, processes ended by their PIDs, when it goes. Traffic stays between
// these namespaces: none of them has a route anywhere else.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace rooms_test {

class TestNetwork {
 public:
  // True when namespaces can be made here (root, and the kernel allows it).
  static bool Available() {
    if (geteuid() != 0) return false;
    const std::string probe = "vt" + std::to_string(getpid()) + "-probe";
    if (!Run("ip netns add " + probe)) return false;
    Run("ip netns del " + probe);
    return Run("command -v vde_switch wirefilter >/dev/null");
  }

  // Hosts by name, each on 10.250.R.k/24 (R from the run's PID), every link delayed by
  // `delayMs` ± `jitterMs` each way, so that two hosts are 2 × delayMs apart.
  TestNetwork(const std::vector<std::string>& hosts, int delayMs, int jitterMs)
      : prefix_("vt" + std::to_string(getpid() % 100000) + "-"),
        subnet_("10.250." + std::to_string(getpid() % 250) + ".") {
    ok = Make(hosts, delayMs, jitterMs);
  }
  ~TestNetwork() {
    Leave();
    for (pid_t pid : pids_) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    for (const auto& pidFile : pidFiles_) {
      std::ifstream in(pidFile);
      pid_t pid = 0;
      if (in >> pid && pid > 0) kill(pid, SIGKILL);
      std::remove(pidFile.c_str());
    }
    for (const auto& ns : namespaces_) Run("ip netns del " + ns);
    for (const auto& dir : dirs_) Run("rm -rf " + dir);
  }
  TestNetwork(const TestNetwork&) = delete;
  TestNetwork& operator=(const TestNetwork&) = delete;

  std::string Address(const std::string& host) const { return addresses_.at(host); }
  std::string Namespace(const std::string& host) const { return prefix_ + host; }
  // Runs a program on the host: put this before its argv.
  std::vector<std::string> On(const std::string& host) const { return {"ip", "netns", "exec", Namespace(host)}; }

  // Moves the calling thread (and what it forks) onto the host, until Leave.
  bool Enter(const std::string& host) {
    if (home_ < 0) home_ = open("/proc/self/ns/net", O_RDONLY);
    int fd = open(("/run/netns/" + Namespace(host)).c_str(), O_RDONLY);
    const bool entered = fd >= 0 && setns(fd, CLONE_NEWNET) == 0;
    if (fd >= 0) close(fd);
    return entered;
  }
  void Leave() {
    if (home_ < 0) return;
    setns(home_, CLONE_NEWNET);
    close(home_);
    home_ = -1;
  }

  bool ok = false;
  std::string error;

 private:
  static bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }
  bool Must(const std::string& command) {
    if (Run(command)) return true;
    error = "failed: " + command;
    return false;
  }

  bool Make(const std::vector<std::string>& hosts, int delayMs, int jitterMs) {
    const std::string sw = prefix_ + "sw";
    namespaces_.push_back(sw);
    if (!Must("ip netns add " + sw) || !Must("ip -n " + sw + " link set lo up") ||
        !Must("ip -n " + sw + " link add br0 type bridge") || !Must("ip -n " + sw + " link set br0 up"))
      return false;
    for (size_t k = 0; k < hosts.size(); ++k) {
      const std::string ns = Namespace(hosts[k]), n = std::to_string(k);
      const std::string address = subnet_ + std::to_string(k + 1);
      namespaces_.push_back(ns);
      addresses_[hosts[k]] = address;
      const std::string dir = "/tmp/" + prefix_ + "vde" + n;
      dirs_.push_back(dir);
      pidFiles_.push_back(dir + ".pid");
      // host veth -> per-host bridge with tap A -> vde hub -> wirefilter (delay) -> tap B -> br0
      if (!Must("ip netns add " + ns) || !Must("ip -n " + ns + " link set lo up") ||
          !Must("ip link add eth0 netns " + ns + " type veth peer name v" + n + " netns " + sw) ||
          !Must("ip -n " + ns + " addr add " + address + "/24 dev eth0") ||
          !Must("ip -n " + ns + " link set eth0 up") || !Must("ip -n " + sw + " link add b" + n + " type bridge") ||
          !Must("ip -n " + sw + " link set b" + n + " up") ||
          !Must("ip -n " + sw + " link set v" + n + " master b" + n + " up") ||
          !Must("ip -n " + sw + " tuntap add ta" + n + " mode tap") ||
          !Must("ip -n " + sw + " link set ta" + n + " master b" + n + " up") ||
          !Must("ip -n " + sw + " tuntap add tb" + n + " mode tap") ||
          !Must("ip -n " + sw + " link set tb" + n + " master br0 up") ||
          !Must("ip netns exec " + sw + " vde_switch --daemon --hub --tap ta" + n + " --sock " + dir + " --pidfile " +
                dir + ".pid </dev/null"))
        return false;
      // wirefilter reads commands from its standard input and ends when it closes: a pipe we hold.
      int in[2];
      if (pipe(in) != 0) return false;
      pid_t pid = fork();
      if (pid == 0) {
        setsid();
        dup2(in[0], 0);
        close(in[1]);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        const std::string delay = std::to_string(delayMs) + "+" + std::to_string(jitterMs);
        const std::string plug = dir + ":tap://tb" + n;
        execlp("ip", "ip", "netns", "exec", sw.c_str(), "wirefilter", "-v", plug.c_str(), "-d", delay.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
      }
      close(in[0]);
      holds_.push_back(in[1]);
      pids_.push_back(pid);
    }
    return true;
  }

  std::string prefix_, subnet_;
  std::vector<std::string> namespaces_, dirs_, pidFiles_;
  std::map<std::string, std::string> addresses_;
  std::vector<pid_t> pids_;
  std::vector<int> holds_;
  int home_ = -1;
};

}  // namespace rooms_test
