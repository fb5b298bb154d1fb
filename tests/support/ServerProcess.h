#pragma once
// One running quorvana-server for black-box tests: started on 127.0.0.1:0 with a data folder
// of the test's own, its port read from its "listening" log line, stopped by its pid only.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace quorvana::testing {

class ServerProcess {
 public:
  // `binary`: the quorvana-server executable, given `extraArgs` after --data and --listen.
  // The log goes to `dataDir`/../server.log.
  ServerProcess(const char* binary, const std::filesystem::path& dataDir, std::vector<std::string> extraArgs = {})
      : log_(dataDir.parent_path() / "server.log") {
    std::error_code ec;
    const auto size = std::filesystem::file_size(log_, ec);
    logOffset_ = ec ? 0 : size;  // the log is shared by every start: read only this one's lines
    pid_ = ::fork();
    if (pid_ == 0) {
      const int fd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      const std::string data = dataDir.string();
      // Every test client comes from the same address: its new guests are not limited here.
      std::vector<const char*> args{binary, "--data", data.c_str(), "--listen", "127.0.0.1:0", "--guest-accounts-per-hour",
                                    "100000"};
      for (const auto& arg : extraArgs) args.push_back(arg.c_str());
      args.push_back(nullptr);
      ::execv(binary, const_cast<char* const*>(args.data()));
      _exit(127);
    }
  }
  ~ServerProcess() {
    if (pid_ > 0) kill();
  }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // The port from the server's `nth` "listening" log line (the second is the wallet's, when
  // asked for); 0 when it did not start within 20 s.
  int waitForPort(int nth = 1) {
    const std::string marker = "event=listening address=127.0.0.1:";
    for (int attempt = 0; attempt < 200; ++attempt) {
      std::stringstream text;
      text << std::ifstream(log_).rdbuf();
      const std::string log = text.str();
      auto at = log.find(marker, logOffset_);
      for (int seen = 1; seen < nth && at != std::string::npos; ++seen) at = log.find(marker, at + marker.size());
      if (at != std::string::npos) return std::atoi(log.c_str() + at + marker.size());
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
  }
  // SIGKILL and reap; true when it died of that signal.
  bool kill() {
    ::kill(pid_, SIGKILL);
    int status = 0;
    const bool reaped = ::waitpid(pid_, &status, 0) == pid_;
    pid_ = -1;
    return reaped && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }

 private:
  std::filesystem::path log_;
  pid_t pid_ = -1;
  std::size_t logOffset_ = 0;
};

}  // namespace quorvana::testing
