#include "server/store/AccountsMarker.h"

#include <fcntl.h>
#include <unistd.h>

namespace quorvana::server {
namespace {

bool writeMarker(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  static constexpr char kText[] =
      "This data folder holds Quorvana accounts. While this file exists, quorvana-server refuses to\n"
      "start on a database that is missing, empty or damaged instead of starting empty.\n";
  const bool ok = ::write(fd, kText, sizeof kText - 1) == static_cast<ssize_t>(sizeof kText - 1) && ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

}  // namespace

void AccountsMarker::accountMade() {
  if (file_.empty() || written_.exchange(true)) return;
  if (!writeMarker(file_)) written_ = false;
}

}  // namespace quorvana::server
