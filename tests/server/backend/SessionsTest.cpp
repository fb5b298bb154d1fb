// Sessions end when the player says so: a logout, a password change and a password reset void
// the account's sessions, the room and chat tokens issued with them and (reset, change) its
// device tokens, through the real server on a loopback port.

#include "server/backend/LoopbackBackend.h"

namespace quorvana::server::testing {
namespace {

class Sessions : public LoopbackBackend {};

TEST_F(Sessions, APasswordResetVoidsEverySessionRoomAndChatTokenAndDeviceOfTheAccount) {
  const auto phone = post("/backend/register", {{"email", "kai@example.org"}, {"password", "first-pass"}, {"deviceId", "phone"}});
  ASSERT_EQ(phone.status, 200) << phone.body.dump();
  const std::string account = phone.body.value("accountId", "");
  const std::string phoneDevice = phone.body.value("deviceToken", "");
  ASSERT_FALSE(phoneDevice.empty()) << "a login naming its device gets a device token";
  const auto tablet = post("/backend/login/email", {{"email", "kai@example.org"}, {"password", "first-pass"}, {"deviceId", "tablet"}});
  ASSERT_EQ(tablet.status, 200) << tablet.body.dump();
  const std::string tabletDevice = tablet.body.value("deviceToken", "");
  const std::string rooms = serviceToken("rooms", phone.body.value("sessionToken", ""));
  const std::string chat = serviceToken("chat", tablet.body.value("sessionToken", ""));
  ASSERT_TRUE(serviceAccepts("/rooms", account, rooms));
  ASSERT_TRUE(serviceAccepts("/chat", account, chat));
  ASSERT_EQ(post("/backend/login/device", {{"deviceToken", phoneDevice}}).status, 200);

  ASSERT_EQ(post("/backend/recovery", {{"email", "kai@example.org"}}).status, 200);
  const std::string code = recoveryCode();
  ASSERT_FALSE(code.empty());
  ASSERT_EQ(post("/backend/recovery/reset", {{"code", code}, {"password", "second-pass"}}).status, 200);

  EXPECT_FALSE(sessionWorks(phone.body.value("sessionToken", "")));
  EXPECT_FALSE(sessionWorks(tablet.body.value("sessionToken", "")));
  EXPECT_FALSE(serviceAccepts("/rooms", account, rooms));
  EXPECT_FALSE(serviceAccepts("/chat", account, chat));
  for (const auto& device : {phoneDevice, tabletDevice}) {
    const auto refused = post("/backend/login/device", {{"deviceToken", device}});
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(refused.body.value("error", ""), "invalid_device_token");
  }
  EXPECT_EQ(post("/backend/login/email", {{"email", "kai@example.org"}, {"password", "first-pass"}}).status, 401);

  // The device that reset logs in again with the new password, and from then on without it.
  const auto again = post("/backend/login/email", {{"email", "kai@example.org"}, {"password", "second-pass"}, {"deviceId", "phone"}});
  ASSERT_EQ(again.status, 200) << again.body.dump();
  EXPECT_TRUE(sessionWorks(again.body.value("sessionToken", "")));
  const auto automatic = post("/backend/login/device", {{"deviceToken", again.body.value("deviceToken", "")}});
  ASSERT_EQ(automatic.status, 200) << automatic.body.dump();
  EXPECT_EQ(automatic.body.value("accountId", ""), account);
  EXPECT_TRUE(serviceAccepts("/rooms", account, serviceToken("rooms", automatic.body.value("sessionToken", ""))));
}

TEST_F(Sessions, ALogoutEndsTheSessionAtOnceAndAPasswordChangeLogsOutEveryOtherDevice) {
  const auto phone = post("/backend/register", {{"email", "lia@example.org"}, {"password", "first-pass"}, {"deviceId", "phone"}});
  ASSERT_EQ(phone.status, 200) << phone.body.dump();
  const std::string account = phone.body.value("accountId", "");
  const auto tablet = post("/backend/login/email", {{"email", "lia@example.org"}, {"password", "first-pass"}, {"deviceId", "tablet"}});
  ASSERT_EQ(tablet.status, 200);
  const std::string tabletRooms = serviceToken("rooms", tablet.body.value("sessionToken", ""));

  const auto logout = post("/backend/logout", {{"deviceId", "phone"}}, phone.body.value("sessionToken", ""));
  ASSERT_EQ(logout.status, 200) << logout.body.dump();
  EXPECT_FALSE(sessionWorks(phone.body.value("sessionToken", ""))) << "the logout ends the session at once";
  EXPECT_FALSE(sessionWorks(tablet.body.value("sessionToken", "")));
  EXPECT_FALSE(serviceAccepts("/rooms", account, tabletRooms));
  EXPECT_EQ(post("/backend/login/device", {{"deviceToken", phone.body.value("deviceToken", "")}}).status, 401)
      << "the device that logged out keeps no way back in";

  // The other device logs in again by itself; its list shows it alone.
  const auto back = post("/backend/login/device", {{"deviceToken", tablet.body.value("deviceToken", "")}});
  ASSERT_EQ(back.status, 200) << back.body.dump();
  const std::string session = back.body.value("sessionToken", "");
  const auto devices = post("/backend/devices/list", {}, session);
  ASSERT_EQ(devices.status, 200);
  ASSERT_EQ(devices.body["devices"].size(), 1u) << devices.body.dump();
  EXPECT_EQ(devices.body["devices"][0].value("deviceId", ""), "tablet");

  EXPECT_EQ(post("/backend/password/change", {{"currentPassword", "wrong-pass"}, {"newPassword", "second-pass"}}, session).status,
            401);
  EXPECT_TRUE(sessionWorks(session)) << "a wrong current password changes nothing";
  const auto changed = post("/backend/password/change",
                            {{"currentPassword", "first-pass"}, {"newPassword", "second-pass"}, {"deviceId", "tablet"}},
                            session);
  ASSERT_EQ(changed.status, 200) << changed.body.dump();
  EXPECT_FALSE(sessionWorks(session));
  EXPECT_TRUE(sessionWorks(changed.body.value("sessionToken", ""))) << "the device that changed it stays logged in";
  EXPECT_EQ(post("/backend/login/device", {{"deviceToken", tablet.body.value("deviceToken", "")}}).status, 401);
  EXPECT_EQ(post("/backend/login/device", {{"deviceToken", changed.body.value("deviceToken", "")}}).status, 200);

  const auto revoked = post("/backend/devices/revoke", {{"deviceId", "tablet"}}, changed.body.value("sessionToken", ""));
  ASSERT_EQ(revoked.status, 200);
  EXPECT_TRUE(revoked.body.value("revoked", false));
  EXPECT_EQ(post("/backend/login/device", {{"deviceToken", changed.body.value("deviceToken", "")}}).status, 401);
}

}  // namespace
}  // namespace quorvana::server::testing
