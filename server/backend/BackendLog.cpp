#include "server/backend/BackendLog.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace quorvana::server {

void backendLog(std::string_view text) {
  static std::mutex mutex;
  std::string line = "backend: ";
  for (const char c : text) line += (static_cast<unsigned char>(c) < 0x20) ? ' ' : c;  // one line, always
  line += '\n';
  std::lock_guard lock(mutex);
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace quorvana::server
