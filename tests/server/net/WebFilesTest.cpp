// quorvana-server serving the browser build at /play/: types, gzip copies, cache rules and
// revalidation, and nothing but the web root's own files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "server/net/WebFiles.h"
#include "server/net/TestClient.h"

namespace quorvana::testing {
namespace {

namespace fs = std::filesystem;
using server::net::WebFiles;

struct WebRoot {
  fs::path folder = fs::temp_directory_path() / ("quorvana-webroot-" + std::to_string(::getpid()) + "-" +
                                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  WebRoot() {
    fs::create_directories(folder / "sub");
    write("index.html", "<!doctype html><title>Quorvana</title>");
    write("index.html.gz", "GZIPPED-PAGE");
    write("quorvana.0123456789ab.wasm", std::string("\0asm\1\0\0\0", 8));
    write("quorvana.0123456789ab.wasm.gz", "GZIPPED-WASM");
    write("sw.js", "self.addEventListener('fetch', () => {});");
    write("manifest.webmanifest", "{}");
    write("sub/secret.txt", "not served");
    std::ofstream(folder.parent_path() / "outside.txt") << "not served either";
  }
  ~WebRoot() { fs::remove_all(folder); }
  void write(const std::string& name, const std::string& body) { std::ofstream(folder / name, std::ios::binary) << body; }
};

// A GET over a fresh connection with extra header lines; the whole answer.
std::string get(unsigned short port, const std::string& target, const std::string& headers = "") {
  RawSocket socket(port);
  socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers + "\r\n");
  bool closed = false;
  return socket.readAll(5s, closed);
}

std::string header(const std::string& answer, const std::string& name) {
  const auto at = answer.find("\r\n" + name + ": ");
  if (at == std::string::npos) return {};
  const auto start = at + name.size() + 4;
  return answer.substr(start, answer.find("\r\n", start) - start);
}

std::string body(const std::string& answer) { return answer.substr(answer.find("\r\n\r\n") + 4); }

TEST(WebFiles, TheGamesFilesAreServedWithTheirTypesCompressionAndCacheRules) {
  WebRoot root;
  auto config = TestServer::shortTimeouts();
  config.webRoot = root.folder.string();
  TestServer server(config);

  struct Case {
    const char* target;
    const char* type;
    const char* cache;
    bool gzip;
  } cases[] = {
      {"/play/", "text/html; charset=utf-8", "no-cache", true},
      {"/play/index.html", "text/html; charset=utf-8", "no-cache", true},
      {"/play/quorvana.0123456789ab.wasm", "application/wasm", "public, max-age=31536000, immutable", true},
      {"/play/sw.js", "text/javascript; charset=utf-8", "no-cache", false},
      {"/play/manifest.webmanifest", "application/manifest+json", "no-cache", false},
  };
  for (const Case& c : cases) {
    const std::string plain = get(server.port(), c.target);
    EXPECT_NE(plain.find("HTTP/1.1 200"), std::string::npos) << c.target << "\n" << plain;
    EXPECT_EQ(header(plain, "Content-Type"), c.type) << c.target;
    EXPECT_EQ(header(plain, "Cache-Control"), c.cache) << c.target;
    EXPECT_EQ(header(plain, "Content-Encoding"), "") << c.target;
    const std::string packed = get(server.port(), c.target, "Accept-Encoding: br, gzip\r\n");
    EXPECT_EQ(header(packed, "Content-Encoding"), c.gzip ? "gzip" : "") << c.target;
    EXPECT_EQ(body(packed).rfind("GZIPPED", 0) == 0, c.gzip) << c.target;
    EXPECT_EQ(header(packed, "Vary"), "Accept-Encoding") << c.target;
  }
  EXPECT_EQ(body(get(server.port(), "/play/quorvana.0123456789ab.wasm")), std::string("\0asm\1\0\0\0", 8));

  // A page the browser has is confirmed, not sent again.
  const std::string etag = header(get(server.port(), "/play/"), "ETag");
  ASSERT_FALSE(etag.empty());
  EXPECT_NE(get(server.port(), "/play/", "If-None-Match: " + etag + "\r\n").find("HTTP/1.1 304"), std::string::npos);

  // The page's relative names need the slash.
  const std::string bare = get(server.port(), "/play");
  EXPECT_NE(bare.find("HTTP/1.1 308"), std::string::npos) << bare;
  EXPECT_EQ(header(bare, "Location"), "/play/");
}

TEST(WebFiles, NothingButTheWebRootsOwnFilesIsServed) {
  WebRoot root;
  auto config = TestServer::shortTimeouts();
  config.webRoot = root.folder.string();
  TestServer server(config);
  for (const char* target : {"/play/sub/secret.txt", "/play/../outside.txt", "/play/%2e%2e/outside.txt", "/play/nothing.js",
                             "/play/index.html.gz", "/play//etc/passwd", "/play/sub"}) {
    const std::string answer = get(server.port(), target);
    EXPECT_NE(answer.find("HTTP/1.1 404"), std::string::npos) << target << "\n" << answer;
  }
  RawSocket post(server.port());
  post.write("POST /play/ HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
  bool closed = false;
  EXPECT_NE(post.readAll(5s, closed).find("HTTP/1.1 405"), std::string::npos);
}

TEST(WebFiles, AServerWithoutAWebRootHasNoPlayAndABadRootStopsTheStart) {
  TestServer plain;
  EXPECT_NE(get(plain.port(), "/play/").find("HTTP/1.1 404"), std::string::npos);

  const fs::path empty = fs::temp_directory_path() / ("quorvana-webroot-empty-" + std::to_string(::getpid()));
  fs::create_directories(empty);
  std::string error;
  WebFiles files;
  EXPECT_FALSE(files.load(empty.string(), error));
  EXPECT_NE(error.find("index.html"), std::string::npos) << error;
  EXPECT_FALSE(files.load((empty / "missing").string(), error));
  EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
  fs::remove_all(empty);
}

TEST(WebFiles, OnlyTwelveHexDigitsBeforeTheExtensionMarkAContentHash) {
  for (const char* name : {"quorvana.0123456789ab.wasm", "play.abcdefabcdef.js", "icon-192.4e0be20dc574.png"})
    EXPECT_TRUE(WebFiles::hasContentHash(name)) << name;
  for (const char* name : {"index.html", "sw.js", "quorvana.0123456789AB.wasm", "quorvana.0123456789a.wasm", "x0123456789ab.js",
                           "quorvana.0123456789abc.wasm"})
    EXPECT_FALSE(WebFiles::hasContentHash(name)) << name;
}

}  // namespace
}  // namespace quorvana::testing
