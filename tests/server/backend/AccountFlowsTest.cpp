// Logins, registration, throttling, recovery mail and social login/link, called through
// BackendApi::handle exactly as the net layer calls it.

#include <fstream>
#include <sstream>

#include "server/backend/BackendFixture.h"

namespace quorvana::server::testing {
namespace {

class AccountFlows : public BackendFixture {
 protected:
  // Lists the files in outbox/new in whatever order the folder gives them. With the error code
  // passed in, a folder that does not exist reads as no mails instead of throwing.
  std::vector<std::filesystem::path> outboxMails() const {
    std::vector<std::filesystem::path> mails;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path() / "outbox" / "new", ec)) {
      mails.push_back(entry.path());
    }
    return mails;
  }

  std::string socialToken(const std::string& userId) {
    const auto reply = post("/social/login", {{"userId", userId}, {"permissions", {"public_profile", "user_friends"}}});
    EXPECT_EQ(reply.status, 200) << reply.body.dump();
    return reply.body["accessToken"].value("token", "");
  }
};

TEST_F(AccountFlows, ACustomIdLogsIntoTheSameAccountEveryTime) {
  const auto first = post("/backend/login/custom", {{"customId", "6f1c2d3e-0000-4000-8000-000000000001"}, {"createAccount", true}});
  ASSERT_EQ(first.status, 200) << first.body.dump();
  EXPECT_TRUE(first.body["newlyCreated"].get<bool>());
  EXPECT_FALSE(first.body["sessionToken"].get<std::string>().empty());
  EXPECT_GT(first.body["expiresIn"].get<int>(), 0);

  const auto second = post("/backend/login/custom", {{"customId", "6f1c2d3e-0000-4000-8000-000000000001"}, {"createAccount", true}});
  ASSERT_EQ(second.status, 200);
  EXPECT_EQ(second.body["accountId"], first.body["accountId"]);
  EXPECT_FALSE(second.body["newlyCreated"].get<bool>());

  const auto other = post("/backend/login/custom", {{"customId", "another-device"}, {"createAccount", true}});
  EXPECT_NE(other.body["accountId"], first.body["accountId"]);

  // Without createAccount an unknown id is an error, not a new account.
  const auto noCreate = post("/backend/login/custom", {{"customId", "unknown-device"}});
  EXPECT_EQ(noCreate.status, 404);
  EXPECT_EQ(noCreate.body["error"], "account_not_found");
}

// Free accounts would each bring fresh allowances (room-code guesses are paused per account),
// so one address makes only so many an hour; the ones it made still log in.
TEST_F(AccountFlows, OneAddressMakesAtMostThirtyGuestsAnHourAndItsOwnStillLogIn) {
  // The number picks the custom id, so the same `i` means the same guest from whichever address.
  // The empty string is the session, passed just to reach the address parameter.
  const auto login = [&](int i, const char* address, bool create) {
    return post("/backend/login/custom", {{"customId", "guest-" + std::to_string(i)}, {"createAccount", create}}, "",
                address);
  };
  // Guests 0 to 29 use up the thirty of this address; guest 30 below is the thirty-first.
  for (int i = 0; i < 30; ++i) ASSERT_EQ(login(i, "10.0.0.7", true).status, 200) << i;
  const auto refused = login(30, "10.0.0.7", true);
  EXPECT_EQ(refused.status, 429) << refused.body.dump();
  EXPECT_EQ(refused.body["error"], "too_many_accounts");
  EXPECT_FALSE(refused.header("Retry-After").empty());
  // Asking with createAccount off tells a missing account (404) from one that was made in spite of
  // the 429.
  EXPECT_EQ(login(30, "10.0.0.7", false).status, 404) << "the refused one was not made";
  // Guest 3 exists since the loop, so createAccount makes nothing here and the used-up allowance
  // does not matter.
  EXPECT_EQ(login(3, "10.0.0.7", true).status, 200) << "an account of its own";
  // The very id refused above is accepted, which shows that the count belongs to the address and
  // not to the custom id.
  EXPECT_EQ(login(30, "10.0.0.8", true).status, 200) << "another address";
}

TEST_F(AccountFlows, RegistrationThenEmailLoginReachesTheSameAccount) {
  // Registered with capitals and used in lower case below, so both the login and the second
  // registration depend on a comparison without case.
  const auto registered = post("/backend/register", {{"email", "Nia@Example.org"}, {"password", "secret1"}});
  ASSERT_EQ(registered.status, 200) << registered.body.dump();
  EXPECT_TRUE(registered.body["newlyCreated"].get<bool>());

  const auto login = post("/backend/login/email", {{"email", "nia@example.org"}, {"password", "secret1"}});
  ASSERT_EQ(login.status, 200) << login.body.dump();
  EXPECT_EQ(login.body["accountId"], registered.body["accountId"]) << "addresses compare without case";
  EXPECT_FALSE(login.body["newlyCreated"].get<bool>());

  // The password differs from the first one, and the address alone decides that the registration
  // is refused.
  const auto again = post("/backend/register", {{"email", "nia@example.org"}, {"password", "another1"}});
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(again.body["error"], "email_taken");
  EXPECT_FALSE(again.body["message"].get<std::string>().empty()) << "the game shows this text to the player";
}

TEST_F(AccountFlows, WrongPasswordsUnknownAddressesAndBadInputAreRefused) {
  ASSERT_EQ(post("/backend/register", {{"email", "ola@example.org"}, {"password", "right-one"}}).status, 200);
  struct Case {
    const char* path;
    nlohmann::json body;
    int status;
    const char* error;
  };
  // A wrong password and an unknown address give the same status and error, so the answer does not
  // tell which addresses have an account. The others sit at the edges of the input rules: "five5"
  // is one character short of six, 129 characters are too long for a custom id, and the line break
  // in an address would begin a header of its own in a mail. A password sent as a number is
  // refused as a malformed request, not converted to text.
  const Case cases[] = {
      {"/backend/login/email", {{"email", "ola@example.org"}, {"password", "wrong-one"}}, 401, "invalid_credentials"},
      {"/backend/login/email", {{"email", "nobody@example.org"}, {"password", "right-one"}}, 401, "invalid_credentials"},
      {"/backend/login/email", {{"email", "ola@example.org"}}, 400, "invalid_request"},
      {"/backend/register", {{"email", "new@example.org"}, {"password", "five5"}}, 400, "invalid_password"},
      {"/backend/register", {{"email", "no-at-sign.example.org"}, {"password", "secret1"}}, 400, "invalid_email"},
      {"/backend/register", {{"email", "a@b.c\r\nBcc: x@y.z"}, {"password", "secret1"}}, 400, "invalid_email"},
      {"/backend/register", {{"email", "x@example.org"}, {"password", 123456}}, 400, "invalid_request"},
      {"/backend/login/custom", {{"customId", ""}, {"createAccount", true}}, 400, "invalid_request"},
      {"/backend/login/custom", {{"customId", std::string(129, 'x')}, {"createAccount", true}}, 400, "invalid_request"},
      {"/backend/login/custom", {{"customId", "a\nb"}, {"createAccount", true}}, 400, "invalid_request"},
  };
  for (const auto& c : cases) {
    const auto reply = post(c.path, c.body);
    EXPECT_EQ(reply.status, c.status) << c.path << " " << c.body.dump();
    // A reply without an error field reads as "" here and fails the comparison with a message
    // instead of an exception.
    EXPECT_EQ(reply.body.value("error", ""), c.error) << c.path << " " << c.body.dump();
  }
  // Six characters, counted as characters: "éééééé" is twelve bytes but six letters.
  EXPECT_EQ(post("/backend/register", {{"email", "six@example.org"}, {"password", "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"}}).status, 200);
}

TEST_F(AccountFlows, RepeatedWrongPasswordsLockTheAccountWith429AndRetryAfter) {
  ASSERT_EQ(post("/backend/register", {{"email", "kim@example.org"}, {"password", "correct-horse"}}).status, 200);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(post("/backend/login/email", {{"email", "kim@example.org"}, {"password", "guess" + std::to_string(i)}},
                   "", "10.0.0." + std::to_string(i))
                  .status,
              401);
  }
  // Even the right password waits now, from any address: the lock is on the account.
  const auto locked = post("/backend/login/email", {{"email", "kim@example.org"}, {"password", "correct-horse"}}, "", "10.9.9.9");
  ASSERT_EQ(locked.status, 429) << locked.body.dump();
  EXPECT_EQ(locked.body["error"], "too_many_attempts");
  // This has to stop the test when the header is missing, because std::stoi throws on an empty
  // string.
  ASSERT_FALSE(locked.header("Retry-After").empty());
  const int retryAfter = std::stoi(locked.header("Retry-After"));
  EXPECT_GT(retryAfter, 0);
  // The wait is given in whole seconds, at most five minutes.
  EXPECT_LE(retryAfter, 300);
  // Another account is not affected.
  ASSERT_EQ(post("/backend/register", {{"email", "lee@example.org"}, {"password", "correct-horse"}}).status, 200);
  EXPECT_EQ(post("/backend/login/email", {{"email", "lee@example.org"}, {"password", "correct-horse"}}, "", "10.9.9.9").status, 200);
}

TEST_F(AccountFlows, ManyFailuresFromOneAddressLockThatAddressOnly) {
  // Forged tokens name no account, so these twenty failures can be counted against the address
  // alone.
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(post("/backend/login/social", {{"accessToken", "forged-" + std::to_string(i)}}, "", "192.0.2.7").status, 401);
  }
  const auto locked = post("/backend/login/custom", {{"customId", "d"}, {"createAccount", true}}, "", "192.0.2.7");
  EXPECT_EQ(locked.status, 200) << "custom-id logins cannot fail, so they are not throttled";
  const auto email = post("/backend/login/email", {{"email", "any@example.org"}, {"password", "whatever"}}, "", "192.0.2.7");
  EXPECT_EQ(email.status, 429);
  EXPECT_FALSE(email.header("Retry-After").empty());
  EXPECT_EQ(post("/backend/login/email", {{"email", "any@example.org"}, {"password", "whatever"}}, "", "192.0.2.8").status, 401);
}

TEST_F(AccountFlows, TheRecoveryMailLandsInTheOutboxAndItsCodeWorksOnce) {
  const auto registered = post("/backend/register", {{"email", "rae@example.org"}, {"password", "forgotten"}});
  ASSERT_EQ(registered.status, 200);
  const auto sent = post("/backend/recovery", {{"email", "rae@example.org"}});
  ASSERT_EQ(sent.status, 200) << sent.body.dump();

  const auto mails = outboxMails();
  // Must hold before mails[0] is read; it also shows that one request writes one mail.
  ASSERT_EQ(mails.size(), 1u);
  std::stringstream text;
  // The temporary file stream lives until the end of the statement, long enough for its buffer to
  // be copied into `text`.
  text << std::ifstream(mails[0]).rdbuf();
  const std::string mail = text.str();
  EXPECT_NE(mail.find("To: rae@example.org\r\n"), std::string::npos);
  EXPECT_NE(mail.find("From: no-reply@quorvana.test\r\n"), std::string::npos);
  EXPECT_NE(mail.find("Subject: "), std::string::npos);
  EXPECT_EQ(mail.find("forgotten"), std::string::npos) << "the mail never carries the password";
  // A finished mail leaves nothing behind in tmp, so a reader of new does not depend on what is
  // still being written.
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path() / "outbox" / "tmp"));

  // The code is the line after "for one use:".
  const auto start = mail.find("for one use:\r\n\r\n");
  ASSERT_NE(start, std::string::npos);
  // Skips the 16 characters of the marker, 12 of text and two line ends, and takes everything up
  // to the next line end. A marker found at 200 would put the code at 216.
  const auto codeStart = start + std::string("for one use:\r\n\r\n").size();
  const std::string code = mail.substr(codeStart, mail.find("\r\n", codeStart) - codeStart);

  const auto reset = post("/backend/recovery/reset", {{"code", code}, {"password", "remembered"}});
  ASSERT_EQ(reset.status, 200) << reset.body.dump();
  EXPECT_EQ(reset.body["accountId"], registered.body["accountId"]);
  EXPECT_EQ(post("/backend/recovery/reset", {{"code", code}, {"password", "third-one"}}).status, 400)
      << "a used code is void";
  // The old password fails and "remembered" works after the second reset was tried, so the refused
  // reset with "third-one" changed nothing.
  EXPECT_EQ(post("/backend/login/email", {{"email", "rae@example.org"}, {"password", "forgotten"}}).status, 401);
  EXPECT_EQ(post("/backend/login/email", {{"email", "rae@example.org"}, {"password", "remembered"}}).status, 200);
}

TEST_F(AccountFlows, RecoveryForAnUnknownAddressAnswersAlikeAndSendsNothing) {
  const auto reply = post("/backend/recovery", {{"email", "ghost@example.org"}});
  EXPECT_EQ(reply.status, 200);
  // The whole body is compared, so an additional field that gave away the missing account would
  // fail here.
  EXPECT_EQ(reply.body, (nlohmann::json{{"sent", true}}));
  EXPECT_TRUE(outboxMails().empty());
  // With the request above these make three; the fourth is refused. The limit holds for an address
  // without an account too.
  for (int i = 0; i < 2; ++i) post("/backend/recovery", {{"email", "ghost@example.org"}});
  EXPECT_EQ(post("/backend/recovery", {{"email", "ghost@example.org"}}).status, 429) << "mail bombing is limited";
}

TEST_F(AccountFlows, SocialLoginCreatesTheAccountOnceAndALinkTakesItOver) {
  const std::string token = socialToken("100001");
  const auto first = post("/backend/login/social", {{"accessToken", token}, {"createAccount", true}});
  ASSERT_EQ(first.status, 200) << first.body.dump();
  EXPECT_TRUE(first.body["newlyCreated"].get<bool>());
  EXPECT_EQ(first.body["socialUserId"], "100001");
  const auto second = post("/backend/login/social", {{"accessToken", socialToken("100001")}, {"createAccount", true}});
  EXPECT_EQ(second.body["accountId"], first.body["accountId"]);
  EXPECT_FALSE(second.body["newlyCreated"].get<bool>());

  const Player other = guest("device-of-the-same-person");
  // The social user already belongs to the first account. Without forceLink the link is refused
  // and stays where it is, which the forced link below relies on to report takenOver.
  const auto refused = post("/backend/link/social", {{"accessToken", token}}, other.session);
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(refused.body["error"], "link_taken");

  const auto linked = post("/backend/link/social", {{"accessToken", token}, {"forceLink", true}}, other.session);
  ASSERT_EQ(linked.status, 200) << linked.body.dump();
  EXPECT_TRUE(linked.body["takenOver"].get<bool>());
  // createAccount is set, yet nothing new is made: the link was moved, not dropped, so the login
  // finds the other account.
  const auto after = post("/backend/login/social", {{"accessToken", token}, {"createAccount", true}});
  EXPECT_EQ(after.body["accountId"], other.accountId) << "the social user now logs into the linking account";
  EXPECT_FALSE(after.body["newlyCreated"].get<bool>());

  EXPECT_EQ(post("/backend/link/social", {{"accessToken", token}, {"forceLink", true}}).status, 401)
      << "linking needs a session";
  // One letter added to a token that worked a moment ago is enough for a 401, even with
  // createAccount set.
  EXPECT_EQ(post("/backend/login/social", {{"accessToken", token + "x"}, {"createAccount", true}}).status, 401);
}

}  // namespace
}  // namespace quorvana::server::testing
