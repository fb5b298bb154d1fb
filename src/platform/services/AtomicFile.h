#pragma once
// Replaces a file's contents as one step: writes a temporary file beside it and renames it over
// the old one, so a crash leaves either the old or the new contents.
#include <filesystem>
#include <string>

namespace quorvana {

// False (with `error` saying why) when the file could not be written; the old one then stays.
bool replaceFileContents(const std::filesystem::path& file, const std::string& contents, std::string& error);

}  // namespace quorvana
