/*
 * Holds a browser build in memory and answers lookups by file name. load() reads the regular files
 * directly inside one folder, works out each one's content type, cache policy and ETag, and
 * attaches the .gz copies to the files they belong to. find() then serves from that map without
 * touching the disk, so changes in the folder show only after another load().
 */
#include "server/net/WebFiles.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace quorvana::server::net {
namespace {

constexpr std::size_t kFileMax = 32 * 1024 * 1024;  // a web build is a few megabytes

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The size is checked first, so a file over the limit is never read into memory. A file that
// cannot be opened leaves the stream failed without end-of-file, which the last line reports as
// false.
bool readFile(const std::filesystem::path& path, std::string& out) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > kFileMax) return false;
  std::ifstream in(path, std::ios::binary);
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return static_cast<bool>(in) || in.eof();
}

// The quoted tag is 16 hex digits of the hash, lowest first, then the length: a hash ending in 2f
// starts the tag with "f2". std::hash promises equal results only within one run, so tags may
// change after a restart, which costs clients a fresh download.
std::string etagOf(const std::string& body) {
  static const char* hex = "0123456789abcdef";
  std::size_t h = std::hash<std::string>{}(body);
  std::string out = "\"";
  for (int i = 0; i < 16; ++i, h >>= 4) out += hex[h & 15];
  return out + "-" + std::to_string(body.size()) + "\"";
}

}  // namespace

std::string WebFiles::contentTypeOf(std::string_view name) {
  static const std::pair<std::string_view, std::string_view> types[] = {
      {".html", "text/html; charset=utf-8"},       {".js", "text/javascript; charset=utf-8"},
      {".wasm", "application/wasm"},                {".webmanifest", "application/manifest+json"},
      {".json", "application/json"},                {".css", "text/css; charset=utf-8"},
      {".png", "image/png"},                        {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},                     {".txt", "text/plain; charset=utf-8"},
  };
  for (const auto& [extension, type] : types)
    if (endsWith(name, extension)) return std::string(type);
  return "application/octet-stream";
}

// Looks for exactly 12 lowercase hex digits between two dots before the extension. In
// "app.0123456789ab.js" the last dot is at 16, the hash starts at 4 and the dot before it is at 3.
// A last dot below 13 leaves no room for both, and the check keeps the subtractions from wrapping.
bool WebFiles::hasContentHash(std::string_view name) {
  const auto last = name.rfind('.');
  if (last == std::string_view::npos || last < 13) return false;
  const std::string_view hash = name.substr(last - 12, 12);
  if (name[last - 13] != '.') return false;
  for (char c : hash)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

bool WebFiles::load(const std::string& folder, std::string& error) {
  files_.clear();
  bytes_ = 0;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) {
    error = "cannot read the web root " + folder + ": " + ec.message();
    return false;
  }
  // Directory order is unspecified, so "app.js.gz" may come before "app.js". Compressed copies
  // wait here under the plain name and are matched after the loop; one without a plain file is
  // dropped, though its size stays counted in bytes_.
  std::map<std::string, std::string> gzipped;
  for (const auto& entry : it) {
    if (!entry.is_regular_file(ec)) continue;
    const std::string name = entry.path().filename().string();
    std::string body;
    if (!readFile(entry.path(), body)) {
      error = "cannot read " + entry.path().string();
      return false;
    }
    bytes_ += body.size();
    if (endsWith(name, ".gz")) {
      gzipped[name.substr(0, name.size() - 3)] = std::move(body);
      continue;
    }
    WebFile file;
    file.contentType = contentTypeOf(name);
    // A hashed name changes with its content, so it may be cached for a year (31536000 s); other
    // names must be revalidated on each use.
    file.cacheControl = hasContentHash(name) ? "public, max-age=31536000, immutable" : "no-cache";
    // The tag has to be taken before the body is moved away.
    file.etag = etagOf(body);
    file.body = std::move(body);
    files_.emplace(name, std::move(file));
  }
  for (auto& [name, body] : gzipped)
    if (auto found = files_.find(name); found != files_.end()) found->second.gzipBody = std::move(body);
  if (!files_.count("index.html")) {
    error = "the web root " + folder + " holds no index.html";
    files_.clear();
    return false;
  }
  return true;
}

// An empty name means the start page. Names must match a loaded file exactly, and the returned
// pointer is good only until the next load(), which clears the map.
const WebFile* WebFiles::find(std::string_view name) const {
  if (name.empty()) name = "index.html";
  const auto it = files_.find(name);
  return it == files_.end() ? nullptr : &it->second;
}

}  // namespace quorvana::server::net
