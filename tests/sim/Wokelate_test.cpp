// A simulator whose thread wakes late (a loaded machine) still hears the
// line as a device on it would: the silence that ends a route is the line's,
// not the time the simulator took to look. The simulator runs as a qmss
// process that the test stops and continues.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "Bootloaderhost.h"

namespace {

class SimProcess {
 public:
  explicit SimProcess(const std::vector<std::string>& args) {
    const std::string qmss = std::string(QMSS_BINARY_DIR) + "/cli/qmss";
    if (access(qmss.c_str(), X_OK) != 0) return;
    int out[2];
    if (pipe(out) != 0) return;
    Pid = fork();
    if (Pid == 0) {
      dup2(out[1], 1);
      close(out[0]);
      std::vector<char*> argv{const_cast<char*>("qmss"), const_cast<char*>("sim")};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(qmss.c_str(), argv.data());
      _exit(127);
    }
    close(out[1]);
    Out = fdopen(out[0], "r");
    char line[256] = {};
    if (Pid > 0 && Out && fgets(line, sizeof line, Out)) {
      const std::string first(line);
      if (first.rfind("PORT ", 0) == 0) Port = first.substr(5, first.find('\n') - 5);
    }
  }
  ~SimProcess() {
    if (Pid > 0) {
      kill(Pid, SIGCONT);
      kill(Pid, SIGTERM);
      waitpid(Pid, nullptr, 0);
    }
    if (Out) fclose(Out);
  }
  pid_t Pid = -1;
  FILE* Out = nullptr;
  std::string Port;
};

TEST(WokeLate, ARouteHoldsWhenTheConnectByteCameInTime) {
  // The line is silent for 100 ms or so at most; the simulator does not
  // look at it for 1.5 s, longer than the route's fall-back.
  SimProcess sim({"k7310", "--awake", "--route-fallback-ms", "600"});
  if (sim.Port.empty()) GTEST_SKIP() << "qmss is not built in " << QMSS_BINARY_DIR;
  RawHost host(sim.Port);
  ASSERT_TRUE(host.IsOpen());
  ASSERT_EQ(Ask(host, {0x12}), 0x12);
  kill(sim.Pid, SIGSTOP);
  host.Write({0x7F});
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  kill(sim.Pid, SIGCONT);
  // The load-cell communication processor answers, and is in its session:
  // Get ID gives its id, not the main processor's.
  ASSERT_EQ(host.Read(1), std::vector<uint8_t>{kAck});
  host.Write({0x02, 0xFD});
  EXPECT_EQ(host.Read(5), (std::vector<uint8_t>{kAck, 0x01, 0x04, 0x40, kAck}));
}

}  // namespace
