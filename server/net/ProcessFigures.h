#pragma once
// What the operating system says about this process, for /metrics: CPU time, resident
// memory and open files (read from /proc; absent figures are left out).

#include <string>

namespace quorvana::server::net {

// Appends process_cpu_seconds_total, process_resident_memory_bytes, process_open_fds and
// process_max_fds in Prometheus text.
void renderProcessFigures(std::string& text);

}  // namespace quorvana::server::net
