/*
 * Writes the new text to a sibling file and renames that into place only once the stream reports
 * success.
 */
#include "platform/services/AtomicFile.h"

#include <fstream>

namespace quorvana {

bool replaceFileContents(const std::filesystem::path& file, const std::string& contents, std::string& error) {
  const auto temporary = file.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << contents;
    // Brings buffered write errors into the stream state tested next.
    out.flush();
    if (!out) {
      error = "cannot write " + file.filename().string();
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, file, ec);
  if (ec) error = ec.message();
  return !ec;
}

}  // namespace quorvana
