/*
 * Logs a player in to the wallet or registers one by posting a form and checking the list reply
 * step by step: request result, number of elements, message, then id. Player values are stored
 * only after these checks have passed, and the caller's `accepted` runs after that, so it can rely
 * on the stored player. A registration reply carries no session, so a second request logs in with
 * the same e-mail and password. Replies are handled in callbacks that hold the world by reference,
 * so the world must still exist when they run.
 */
#include "wallet/WalletAccount.h"

#include <algorithm>

#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "online/EmailPattern.h"
#include "wallet/WalletEndpoints.h"
#include "wallet/WalletListReply.h"
#include "wallet/WalletPlayer.h"
#include "wallet/WalletRequest.h"

namespace quorvana {

namespace {

constexpr std::size_t kLoginElements = 6;
constexpr std::size_t kRegistrationElements = 4;
constexpr std::size_t kMinMobileCharacters = 10;
constexpr std::size_t kMinPasswordCharacters = 6;

// A wallet player id as an accepting reply carries it; the service never hands out 0.
// A wallet id: 1 to 19 decimal digits, not 0 (the service's ids are random 63-bit numbers).
std::optional<std::string> walletIdOf(const std::string& element) {
  if (element.empty() || element.size() > 19 || !std::all_of(element.begin(), element.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  if (element.find_first_not_of('0') == std::string::npos) return std::nullopt;
  // Two 19-digit texts sort as text in the same order as by value, so this catches ids above the
  // largest signed 64-bit number without parsing: 9223372036854775808 is refused.
  if (element.size() == 19 && element > "9223372036854775807") return std::nullopt;
  return element;
}

// The list reply is split at every comma and loses the quotes at an element's ends, so a user name
// such as a,b would turn a four-element registration reply into five elements and shift what
// follows.
bool holdsListBreaker(const std::string& text) { return text.find_first_of(",\"") != std::string::npos; }

// Characters, not bytes, as the service counts them.
std::size_t characters(const std::string& text) {
  // UTF-8 continuation bytes have 10 as their top two bits and are skipped, so a two-byte letter
  // counts once.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

void walletLogin(World& world, Ref<Component> owner, const WalletLoginForm& form,
                 std::function<void(const WalletLoginForm&)> accepted) {
  postWalletForm(world, owner, wallet::API_URL_Login, {{"email", form.email}, {"password", form.password}},
                 WalletLog::Login, [&world, form, accepted = std::move(accepted)](const WalletReply& reply) {
                   if (!reply.ok) return;
                   const auto elements = readListReply(reply.body);
                   Log& log = world.log();
                   // The count is checked before any element is indexed, so a short or unexpected
                   // reply ends here and elements[5] is never read out of range.
                   if (elements.size() != kLoginElements) {
                     log.write("Invalid response format!");
                     return;
                   }
                   // message, id, user name, mobile, e-mail, session (a secret: never logged)
                   log.write("Message: " + elements[0]);
                   log.write("Userid: " + elements[1]);
                   log.write("username: " + elements[2]);
                   log.write("mobile: " + elements[3]);
                   log.write("email: " + elements[4]);
                   // The right number of elements does not mean success: a reply with six elements
                   // and another message stops here, before anything is stored.
                   if (elements[0] != kWalletLoginAccepted) return;
                   const auto id = walletIdOf(elements[1]);
                   if (!id) {
                     log.write("Invalid response format!");
                     return;
                   }
                   storeWalletPlayer(world, *id, elements[2], elements[3]);
                   storeWalletSession(world, elements[5]);
                   if (accepted) accepted(form);
                 });
}

std::string registrationRefusal(const WalletRegistrationForm& form) {
  // Checked first, so a form with several mistakes shows the mobile number message; the other
  // refusals share one text.
  if (characters(form.mobile) < kMinMobileCharacters) return kMobileNumberRefused;
  if (!isValidEmailAddress(form.email) || form.password.size() < kMinPasswordCharacters || form.username.empty())
    return kInvalidInput;
  if (holdsListBreaker(form.username) || holdsListBreaker(form.mobile)) return kInvalidInput;
  return {};
}

void walletRegister(World& world, Ref<Component> owner, const WalletRegistrationForm& form,
                    std::function<void(const std::string&)> showMessage,
                    std::function<void(const WalletRegistrationForm&)> accepted) {
  if (const std::string refusal = registrationRefusal(form); !refusal.empty()) {
    if (showMessage) showMessage(refusal);
    return;
  }
  FormFields fields{{"email", form.email},
                    {"username", form.username},
                    {"password", form.password},
                    {"mobile", form.mobile},
                    {wallet::referralField, form.referral}};
  postWalletForm(world, owner, wallet::API_URL_newPlayer, std::move(fields), WalletLog::Standard,
                 [&world, owner, form, accepted = std::move(accepted)](const WalletReply& reply) {
                   if (!reply.ok) return;
                   const auto elements = readListReply(reply.body);
                   Log& log = world.log();
                   if (elements.size() != kRegistrationElements) {
                     log.write("Invalid response format!");
                     return;
                   }
                   // message, user name, mobile, id
                   log.write("Message: " + elements[0]);
                   log.write("Username: " + elements[1]);
                   log.write("Mobile: " + elements[2]);
                   if (elements[0] != kWalletRegistrationAccepted) return;
                   const auto id = walletIdOf(elements[3]);
                   if (!id) {
                     log.write("Invalid response format!");
                     return;
                   }
                   // The mobile number is kept as the service returned it, unlike the name.
                   storeWalletPlayer(world, *id, form.username, elements[2]);
                   // The registration answers no session: the login with the same form gives it.
                   postWalletForm(world, owner, wallet::API_URL_Login, {{"email", form.email}, {"password", form.password}},
                                  WalletLog::Login, [&world](const WalletReply& login) {
                                    const auto parts = readListReply(login.body);
                                    // A failed login only leaves the session unstored; the player
                                    // saved above stays, and no message is shown from here.
                                    if (login.ok && parts.size() == kLoginElements && parts[0] == kWalletLoginAccepted)
                                      storeWalletSession(world, parts[5]);
                                  });
                   // Does not wait for the reply to the login above, so the session may still be
                   // missing when this runs.
                   if (accepted) accepted(form);
                 });
}

}  // namespace quorvana
