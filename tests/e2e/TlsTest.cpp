// End to end over TLS: a quorvana-server given a certificate of a throwaway authority made
// for this run with the openssl command, bots that trust that authority playing a match over
// https:// and wss://, and clients that must refuse it: one that trusts only the system's
// authorities, one that reaches the server by a name its certificate does not carry, and
// plain HTTP or WebSocket sent to the TLS port.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <gtest/gtest.h>

#include <optional>

#include "e2e/E2eProcesses.h"
#include "platform/core/World.h"
#include "platform/net/HttpTransport.h"
#include "platform/net/NetLoop.h"
#include "platform/net/TrustedCa.h"
#include "platform/net/WebSocketClient.h"

namespace quorvana::testing {
namespace {

constexpr double kBound = 120.0;  // wall seconds any bot of these tests may take

// An authority and a certificate it signed for 127.0.0.1 (by address only), in `folder`.
bool makeCertificates(const std::filesystem::path& folder) {
  const std::string f = folder.string();
  std::ofstream(folder / "server.ext") << "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                                          "extendedKeyUsage=serverAuth\n";
  const std::string quiet = " >>" + f + "/openssl.log 2>&1";
  const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
  const std::string commands[] = {
      "openssl req -x509" + ec + " -keyout " + f + "/ca.key -out " + f + "/ca.pem -days 2 -subj /CN=quorvana-test-ca" +
          " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign" + quiet,
      "openssl req" + ec + " -keyout " + f + "/server.key -out " + f + "/server.csr -subj /CN=127.0.0.1" + quiet,
      "openssl x509 -req -in " + f + "/server.csr -CA " + f + "/ca.pem -CAkey " + f + "/ca.key -CAcreateserial -out " + f +
          "/server.pem -days 2 -extfile " + f + "/server.ext" + quiet,
  };
  for (const auto& command : commands)
    if (std::system(command.c_str()) != 0) return false;
  return true;
}

// One HTTP exchange on a world and I/O thread of its own; nullopt when no reply came in 20 s.
std::optional<HttpReply> fetch(const std::string& url) {
  World world;
  NetLoop loop;
  HttpTransport http(loop, world);
  std::optional<HttpReply> reply;
  HttpCall call;
  call.url = url;
  call.timeoutSeconds = 10.0;
  http.send(call, [&](const HttpReply& r) { reply = r; });
  for (int i = 0; i < 2000 && !reply; ++i) {
    world.frame(0.01);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return reply;
}

// Opens a WebSocket: "open", or the close reason; empty when neither came in 20 s.
std::string openWebSocket(const std::string& url) {
  World world;
  NetLoop loop;
  std::string outcome;
  WebSocketClient client(loop, world, {[&] { outcome = "open"; }, nullptr, [&](const std::string& r) { outcome = r; }});
  client.connect(url);
  for (int i = 0; i < 2000 && outcome.empty(); ++i) {
    world.frame(0.01);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return outcome;
}

void trust(const std::string& caFile) {
  std::string error;
  ASSERT_TRUE(setTrustedCaFile(caFile, error)) << error;
}

class Tls : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    certificates_ = new std::filesystem::path(testFolder("tls-certificates"));
    made_ = makeCertificates(*certificates_);
  }
  static void TearDownTestSuite() {
    std::filesystem::remove_all(*certificates_);
    delete certificates_;
  }
  void SetUp() override {
    ASSERT_TRUE(made_) << readFile(*certificates_ / "openssl.log");
    folder_ = testFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    server_ = std::make_unique<ServerRun>(folder_ / "data", folder_ / "server.log",
                                          std::vector<std::string>{"--tls-cert", (*certificates_ / "server.pem").string(),
                                                                   "--tls-key", (*certificates_ / "server.key").string(),
                                                                   "--handshake-timeout-ms", "1000"});
    ASSERT_GT(server_->start(), 0) << readFile(folder_ / "server.log");
    port_ = std::to_string(server_->port());
  }
  void TearDown() override {
    bots_.clear();
    server_.reset();
    if (!HasFailure()) std::filesystem::remove_all(folder_);
  }
  static std::string caFile() { return (*certificates_ / "ca.pem").string(); }
  std::string https() const { return "https://127.0.0.1:" + port_; }

  BotRun& bot(const std::string& name, std::vector<std::string> args) {
    bots_.push_back(std::make_unique<BotRun>(folder_, name));
    bots_.back()->start(https(), args);
    return *bots_.back();
  }

  static std::filesystem::path* certificates_;
  static bool made_;
  std::filesystem::path folder_;
  std::unique_ptr<ServerRun> server_;
  std::string port_;
  std::vector<std::unique_ptr<BotRun>> bots_;
};

std::filesystem::path* Tls::certificates_ = nullptr;
bool Tls::made_ = false;

TEST_F(Tls, TwoBotsTrustingTheAuthorityMeetAndPlayAMatchOverHttpsAndWss) {
  // The first bot names the authority on its command line, the second in its environment.
  const std::vector<std::string> match{"--variant", "Quick", "--stake", "100", "--time-scale", "12"};
  auto first = match;
  first.insert(first.end(), {"--ca-file", caFile()});
  BotRun& a = bot("first", first);
  ::setenv("QUORVANA_CA_FILE", caFile().c_str(), 1);
  BotRun& b = bot("second", match);
  ::unsetenv("QUORVANA_CA_FILE");
  for (BotRun* run : {&a, &b}) {
    const auto code = run->wait(kBound);
    ASSERT_TRUE(code) << run->name() << " did not finish\n" << run->err();
    ASSERT_EQ(*code, 0) << run->name() << ": " << run->err();
    ASSERT_EQ(run->matches().size(), 1u) << run->name();
  }
  auto ma = a.matches()[0], mb = b.matches()[0];
  EXPECT_EQ(ma["room"], mb["room"]) << "they met through the TLS room service";
  EXPECT_EQ(ma["players"], mb["players"]);
  EXPECT_EQ(ma["order"], mb["order"]);
  EXPECT_NE(readFile(folder_ / "server.log").find("tls=true"), std::string::npos);
}

TEST_F(Tls, AClientTrustingOnlyTheSystemsAuthoritiesRefusesTheServer) {
  // The bot says why on standard error, retries within its bound and exits 3.
  BotRun& run = bot("stranger", {"--give-up-after", "3", "--time-scale", "4"});
  const auto code = run.wait(60.0);
  ASSERT_TRUE(code) << "still running a minute later: " << run.err();
  EXPECT_EQ(*code, 3) << run.err();
  EXPECT_NE(run.err().find("certificate verify failed"), std::string::npos) << run.err();

  trust("");
  const auto reply = fetch(https() + "/healthz");
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->transportError);
  EXPECT_NE(reply->error.find("certificate verify failed"), std::string::npos) << reply->error;
  EXPECT_NE(openWebSocket("wss://127.0.0.1:" + port_ + "/rooms").find("certificate verify failed"), std::string::npos);
}

TEST_F(Tls, ACertificateForAnotherNameIsRefusedEvenFromTheTrustedAuthority) {
  trust(caFile());
  const auto good = fetch(https() + "/healthz");
  ASSERT_TRUE(good);
  EXPECT_EQ(good->status, 200) << good->error;
  EXPECT_EQ(openWebSocket("wss://127.0.0.1:" + port_ + "/chat"), "open");
  // The certificate names the address only; "localhost" reaches the same server.
  const auto renamed = fetch("https://localhost:" + port_ + "/healthz");
  ASSERT_TRUE(renamed);
  EXPECT_TRUE(renamed->transportError);
  EXPECT_NE(renamed->error.find("certificate verify failed"), std::string::npos) << renamed->error;
  EXPECT_NE(openWebSocket("wss://localhost:" + port_ + "/chat").find("certificate verify failed"), std::string::npos);
  trust("");
}

TEST_F(Tls, PlainHttpAndWebSocketToTheTlsPortFailAndTheServerGoesOn) {
  for (int i = 0; i < 3; ++i) {
    const auto plain = fetch("http://127.0.0.1:" + port_ + "/healthz");
    ASSERT_TRUE(plain) << "no answer at all within the bound";
    EXPECT_TRUE(plain->transportError) << plain->status;
    const std::string ws = openWebSocket("ws://127.0.0.1:" + port_ + "/rooms");
    EXPECT_FALSE(ws.empty());
    EXPECT_NE(ws, "open");
  }
  trust(caFile());
  const auto reply = fetch(https() + "/healthz");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200) << reply->error;
  trust("");
}

// A connection that never starts its TLS handshake is closed by the server at the handshake
// timeout (1 s here) rather than held open; the read gives up on its own after 20 s.
TEST_F(Tls, AConnectionThatNeverShakesHandsIsClosedAtTheHandshakeTimeout) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(server_->port()));
  ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  timeval bound{20, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  char byte = 0;
  const auto got = ::recv(fd, &byte, 1, 0);
  ::close(fd);
  EXPECT_EQ(got, 0) << "the server did not close the silent connection";
}

TEST_F(Tls, AnUnusableCertificateOrKeyStopsTheServerWithOneLineAndCode2) {
  const auto cert = (*certificates_ / "server.pem").string(), key = (*certificates_ / "server.key").string();
  std::ofstream(folder_ / "garbage.pem") << "not a certificate\n";
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"--tls-cert", (folder_ / "missing.pem").string(), "--tls-key", key}, "missing.pem: No such file or directory"},
      {{"--tls-cert", (folder_ / "garbage.pem").string(), "--tls-key", key},
       "garbage.pem: it is not PEM text holding a certificate (no -----BEGIN line)"},
      {{"--tls-cert", cert, "--tls-key", (folder_ / "missing.key").string()}, "missing.key: No such file or directory"},
      {{"--tls-cert", cert, "--tls-key", cert}, "server.pem: it holds no private key in PEM form"},
      {{"--tls-cert", cert, "--tls-key", (*certificates_ / "ca.key").string()}, "ca.key: it is not the private key of the certificate"},
      {{"--tls-cert", cert}, "--tls-cert and --tls-key go together"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const auto log = folder_ / ("bad" + std::to_string(++n) + ".log");
    std::vector<std::string> argv{QUORVANA_SERVER_BINARY, "--data", (folder_ / ("data" + std::to_string(n))).string(),
                                  "--listen", "127.0.0.1:0"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ChildProcess server;
    server.start(argv, log, log);
    const auto code = server.wait(30.0);
    ASSERT_TRUE(code) << c.says;
    EXPECT_EQ(*code, 2) << readFile(log);
    const std::string text = readFile(log);
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    EXPECT_EQ(text.find("system lib"), std::string::npos) << "bare library words: " << text;
    EXPECT_EQ(text.find("PEM lib"), std::string::npos) << "bare library words: " << text;
    EXPECT_EQ(text.find("event=listening"), std::string::npos) << text;
  }
}

// Renewal: SIGHUP reads the files again, and the next connection gets the new certificate (of
// another authority here, so the two are told apart by who trusts them); files that cannot be
// used are refused with a log line while the certificate in use goes on serving.
TEST_F(Tls, SighupServesTheRenewedCertificateAndKeepsTheOldOneWhenTheNewFilesAreBad) {
  const auto renewed = folder_ / "renewed";
  std::filesystem::create_directories(renewed);
  ASSERT_TRUE(makeCertificates(renewed)) << readFile(renewed / "openssl.log");
  const auto live = folder_ / "live";
  std::filesystem::create_directories(live);
  const auto copy = std::filesystem::copy_options::overwrite_existing;
  std::filesystem::copy_file(*certificates_ / "server.pem", live / "cert.pem", copy);
  std::filesystem::copy_file(*certificates_ / "server.key", live / "key.pem", copy);
  ServerRun server(folder_ / "reload-data", folder_ / "reload.log",
                   {"--tls-cert", (live / "cert.pem").string(), "--tls-key", (live / "key.pem").string()});
  ASSERT_GT(server.start(), 0) << readFile(folder_ / "reload.log");
  const std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/healthz";
  const auto answeredTrusting = [&](const std::filesystem::path& ca) {
    trust(ca.string());
    const auto reply = fetch(url);
    return reply && !reply->transportError && reply->status == 200;
  };
  const auto waitForLog = [&](const std::string& text) {
    for (int i = 0; i < 200; ++i) {
      if (readFile(folder_ / "reload.log").find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  };
  EXPECT_TRUE(answeredTrusting(*certificates_ / "ca.pem"));

  std::filesystem::copy_file(renewed / "server.pem", live / "cert.pem", copy);
  std::filesystem::copy_file(renewed / "server.key", live / "key.pem", copy);
  server.signal(SIGHUP);
  ASSERT_TRUE(waitForLog("event=signal signal=SIGHUP action=tls_reloaded")) << readFile(folder_ / "reload.log");
  EXPECT_TRUE(answeredTrusting(renewed / "ca.pem"));
  EXPECT_FALSE(answeredTrusting(*certificates_ / "ca.pem")) << "the old certificate is still served";

  std::ofstream(live / "cert.pem") << "cut off during the renewal\n";
  server.signal(SIGHUP);
  ASSERT_TRUE(waitForLog("event=tls_reload_failed")) << readFile(folder_ / "reload.log");
  EXPECT_NE(readFile(folder_ / "reload.log").find("it is not PEM text holding a certificate"), std::string::npos);
  EXPECT_TRUE(answeredTrusting(renewed / "ca.pem")) << "a failed reload dropped the certificate in use";
  trust("");
}

}  // namespace
}  // namespace quorvana::testing
