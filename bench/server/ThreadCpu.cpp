/*
 * Measures CPU time, user and system together, for this process through getrusage() and for a
 * single thread or another process through a /proc stat file. threadCpuSeconds() and callers with
 * their own path share the parser in statCpuSeconds().
 */
#include "ThreadCpu.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace quorvana::bench {

pid_t currentThreadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double threadCpuSeconds(pid_t tid) { return statCpuSeconds("/proc/self/task/" + std::to_string(tid) + "/stat"); }

double statCpuSeconds(const std::string& statPath) {
  std::FILE* file = std::fopen(statPath.c_str(), "r");
  // Failure reads as 0 seconds, the same as an idle start, so a thread that has ended can make a
  // later sample smaller than an earlier one.
  if (!file) return 0;
  char text[1024];
  const std::size_t size = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  text[size] = '\0';
  // The command name may hold blanks and parentheses: the fields start after the last ')'.
  const char* at = std::strrchr(text, ')');
  if (!at) return 0;
  unsigned long long utime = 0, stime = 0;
  // After ") ": state (field 3) ... utime is field 14, stime field 15.
  if (std::sscanf(at + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2) return 0;
  // Both fields count clock ticks: at 100 per second, 250 + 50 ticks are 3.0 seconds.
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace quorvana::bench
