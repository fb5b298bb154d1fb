#pragma once
// The browser build of the game as quorvana-server serves it at /play/: the files of one
// folder (the web root), read once at start into memory, each with its content type, its
// gzip copy (FILE.gz beside it) and its cache rule. Names carrying a content hash
// ("quorvana.0123456789ab.wasm") never change and are cached for a year; the page, its
// manifest and its service worker are asked for again each time (the service worker's own
// update check relies on that). Only names found in the folder are served, so no request
// reaches another file.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quorvana::server::net {

struct WebFile {
  std::string contentType;
  std::string body;
  std::string gzipBody;      // empty: no gzip copy
  std::string cacheControl;
  std::string etag;          // a quoted hash of the body
};

class WebFiles {
 public:
  // Reads the regular files directly in `folder` (not its subfolders). False with `error`
  // set when the folder cannot be read or holds no index.html.
  bool load(const std::string& folder, std::string& error);

  // The file for a name under /play/ ("" is the page), or nullopt when there is none.
  const WebFile* find(std::string_view name) const;
  std::size_t size() const { return files_.size(); }
  std::size_t bytes() const { return bytes_; }

  // The content type of a file name by its extension (application/octet-stream if unknown).
  static std::string contentTypeOf(std::string_view name);
  // True for names whose middle part is a content hash of 12 hexadecimal digits.
  static bool hasContentHash(std::string_view name);

 private:
  std::map<std::string, WebFile, std::less<>> files_;
  std::size_t bytes_ = 0;
};

}  // namespace quorvana::server::net
