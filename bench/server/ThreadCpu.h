#pragma once
// CPU time of this process and of its threads, read from /proc, so the load generator can
// show it is not the bottleneck of what it measures.

#include <sys/types.h>

#include <string>

namespace quorvana::bench {

pid_t currentThreadId();
double processCpuSeconds();           // user + system of the whole process so far
double threadCpuSeconds(pid_t tid);  // user + system of one thread of this process; 0 if gone
// User + system time of a /proc/<pid>/stat or /proc/<pid>/task/<tid>/stat file; 0 if gone.
double statCpuSeconds(const std::string& statPath);

}  // namespace quorvana::bench
