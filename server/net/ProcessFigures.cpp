/*
 * Appends CPU time, resident memory and descriptor figures to a Prometheus text, read afresh at
 * each call. The figures do not depend on each other: one whose source cannot be read is skipped
 * together with its HELP and TYPE lines, and the next is still tried.
 */
#include "server/net/ProcessFigures.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "server/net/PrometheusText.h"

namespace quorvana::server::net {

namespace {

void figure(std::string& text, const char* name, const char* type, const char* help, const std::string& value) {
  appendHelpAndType(text, name, type, help);
  text += name;
  text += ' ';
  text += value;
  text += '\n';
}

// User plus system CPU seconds from /proc/self/stat (fields 14 and 15, after the command
// name in parentheses, which may hold blanks).
bool cpuSeconds(double& seconds) {
  std::ifstream file("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The search runs from the end because the command name may itself contain a closing
  // parenthesis.
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return false;
  // Two characters on, past the parenthesis and a blank, the text starts at field 3. The loop
  // drops fields 3 to 13, which leaves user time next.
  std::istringstream fields(stat.substr(close + 2));
  std::string skip;
  for (int field = 3; field <= 13; ++field) fields >> skip;
  unsigned long long user = 0, system = 0;
  if (!(fields >> user >> system)) return false;
  const long ticks = ::sysconf(_SC_CLK_TCK);
  if (ticks <= 0) return false;
  // At 100 ticks a second, 250 user and 50 system ticks make 3 seconds.
  seconds = static_cast<double>(user + system) / static_cast<double>(ticks);
  return true;
}

}  // namespace

void renderProcessFigures(std::string& text) {
  double cpu = 0.0;
  if (cpuSeconds(cpu)) {
    char value[32];
    std::snprintf(value, sizeof value, "%.2f", cpu);
    figure(text, "process_cpu_seconds_total", "counter", "User and system CPU time of the server.", value);
  }
  std::ifstream statm("/proc/self/statm");
  unsigned long long pages = 0, resident = 0;
  // statm counts in pages: 1000 resident pages of 4096 bytes are reported as 4096000.
  if (statm >> pages >> resident) {
    figure(text, "process_resident_memory_bytes", "gauge", "Resident memory of the server.",
           std::to_string(resident * static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE))));
  }
  std::error_code ec;
  std::size_t open = 0;
  // Errors go to `ec` instead of being thrown, and one partway through drops the figure, so a
  // partial count is not reported.
  for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) ++open;
  if (!ec) figure(text, "process_open_fds", "gauge", "Open file descriptors of the server.", std::to_string(open));
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
    figure(text, "process_max_fds", "gauge", "Open file descriptors the server may have.",
           std::to_string(static_cast<unsigned long long>(limit.rlim_cur)));
  }
}

}  // namespace quorvana::server::net
