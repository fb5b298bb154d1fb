// The SMTP mailer against a minimal SMTP server on a loopback port: the message arrives with
// its envelope, and a server that refuses gives a clear error without the url's credentials.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "server/backend/SmtpMailer.h"

namespace quorvana::server {
namespace {

// Serves one SMTP session on 127.0.0.1 (ephemeral port) and records what it received.
// `refuseRecipient` answers RCPT TO with 550. Reads time out after 5 s, so it always ends.
class OneShotSmtpServer {
 public:
  explicit OneShotSmtpServer(bool refuseRecipient) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 1) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "cannot listen on loopback";
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this, refuseRecipient] { serve(refuseRecipient); });
  }
  ~OneShotSmtpServer() {
    finish();
    ::close(listener_);
  }
  int port() const { return port_; }
  // Waits for the session to end and answers what the client sent (one line per command,
  // the whole message as one entry).
  const std::string& transcript() {
    finish();
    return transcript_;
  }

 private:
  void finish() {
    ::shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
  }

  void serve(bool refuseRecipient) {
    timeval timeout{5, 0};
    ::setsockopt(listener_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) return;
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    const auto say = [&](const std::string& line) { (void)!::write(client, line.data(), line.size()); };
    say("220 test ESMTP\r\n");
    std::string buffer;
    bool inData = false;
    char chunk[4096];
    for (int reads = 0; reads < 1000; ++reads) {
      const ssize_t got = ::read(client, chunk, sizeof chunk);
      if (got <= 0) break;
      buffer.append(chunk, static_cast<std::size_t>(got));
      std::size_t end;
      while ((end = buffer.find(inData ? "\r\n.\r\n" : "\r\n")) != std::string::npos) {
        const std::string line = buffer.substr(0, end);
        buffer.erase(0, end + (inData ? 5 : 2));
        transcript_ += line + "\n";
        if (inData) {
          inData = false;
          say("250 queued\r\n");
        } else if (line.starts_with("EHLO") || line.starts_with("HELO")) {
          say("250 test\r\n");
        } else if (line.starts_with("RCPT") && refuseRecipient) {
          say("550 no such mailbox\r\n");
        } else if (line == "DATA") {
          inData = true;
          say("354 go on\r\n");
        } else if (line == "QUIT") {
          say("221 bye\r\n");
          ::close(client);
          return;
        } else {
          say("250 ok\r\n");
        }
      }
    }
    ::close(client);
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::string transcript_;
};

class SmtpMailerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { curl_global_init(CURL_GLOBAL_DEFAULT); }
  static void TearDownTestSuite() { curl_global_cleanup(); }
};

TEST_F(SmtpMailerTest, TheMessageArrivesWithItsEnvelope) {
  OneShotSmtpServer server(false);
  SmtpMailer mailer("smtp://127.0.0.1:" + std::to_string(server.port()));
  std::string error;
  ASSERT_TRUE(mailer.send({"no-reply@quorvana.test", "rae@example.org", "Quorvana account recovery",
                           "line one\nline two\n"},
                          error))
      << error;
  const std::string& transcript = server.transcript();
  EXPECT_NE(transcript.find("MAIL FROM:<no-reply@quorvana.test>"), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("RCPT TO:<rae@example.org>"), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("Subject: Quorvana account recovery\r\n"), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("line one\r\nline two"), std::string::npos) << "body lines end in CRLF";
}

TEST_F(SmtpMailerTest, ARefusalGivesAnErrorWithoutTheUrlsCredentials) {
  OneShotSmtpServer server(true);
  SmtpMailer mailer("smtp://mailuser:hunter22@127.0.0.1:" + std::to_string(server.port()));
  std::string error;
  EXPECT_FALSE(mailer.send({"no-reply@quorvana.test", "rae@example.org", "s", "b"}, error));
  EXPECT_NE(error.find("SMTP delivery failed"), std::string::npos) << error;
  EXPECT_EQ(error.find("hunter22"), std::string::npos) << error;
}

}  // namespace
}  // namespace quorvana::server
