// A scratch directory with a shell script to run, and the checks on what a
// run left behind that the process layer's tests share.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "layers/process/child_process.h"

namespace taviron::process {

// Quick steps keep the tests short; what is checked is the order of things.
inline constexpr Escalation kQuickSteps{SIGHUP, std::chrono::milliseconds(200),
                                        std::chrono::milliseconds(300)};

// True once the process is gone or a zombie nobody here will reap.
inline bool Gone(pid_t pid) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  for (;;) {
    int status = 0;
    while (::waitpid(-1, &status, WNOHANG) > 0) {
    }
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const std::size_t close = text.rfind(')');
    if (text.empty() || (close != std::string::npos && text.substr(close + 2, 1) == "Z"))
      return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// True when the process has no child left, reaped or not.
inline bool NoChildren() {
  int status = 0;
  return ::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/taviron-process-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  ChildSetup Script(const std::string& body) const {
    const std::filesystem::path path = dir_ / "run.sh";
    std::ofstream(path) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    ChildSetup setup;
    setup.program = path.string();
    setup.argv = {path.string()};
    setup.directory = dir_.string();
    return setup;
  }
  ChildProcess Start(const ChildSetup& setup) const {
    std::string error;
    ChildProcess child = ChildProcess::Start(setup, error);
    EXPECT_TRUE(child.Started()) << error;
    return child;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(dir_ / name);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::vector<pid_t> Pids(const std::string& name) const {
    std::ifstream in(dir_ / name);
    std::vector<pid_t> pids;
    pid_t pid = 0;
    while (in >> pid) pids.push_back(pid);
    return pids;
  }
  // Waits until the run has written `count` pids into `name`.
  std::vector<pid_t> AwaitPids(const std::string& name, std::size_t count) const {
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Pids(name).size() < count && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return Pids(name);
  }

  std::filesystem::path dir_;
};

}  // namespace taviron::process
