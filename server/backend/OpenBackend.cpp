#include <curl/curl.h>
#include <sodium.h>
#include <sys/stat.h>

#include <mutex>

#include "server/backend/Backend.h"
#include "server/backend/BackendLog.h"
#include "server/backend/MaildirOutbox.h"
#include "server/backend/SmtpMailer.h"

namespace quorvana::server {

std::unique_ptr<BackendApi> openBackend(const BackendSettings& settings, std::string& error) {
  if (settings.tokenKey.size() < 16) {
    error = "the token key must hold at least 16 bytes (see ServiceTokens::loadOrCreateKey)";
    return nullptr;
  }
  std::error_code ec;
  // An empty dataDir skips the creation; the paths built from it below are then relative to the
  // working directory.
  if (!settings.dataDir.empty()) {
    std::filesystem::create_directories(settings.dataDir, ec);
    if (ec) {
      error = "cannot create the data folder " + settings.dataDir.string() + ": " + ec.message();
      return nullptr;
    }
  }
  auto store = openStore(settings.dbUrl.empty() ? "sqlite:" : settings.dbUrl, settings.dataDir, error);
  if (!store) return nullptr;
  std::unique_ptr<SocialDirectory> social;
  if (settings.socialStandIn) {
    auto socialUsers = SocialDirectory::loadUsers(settings.dataDir / "social-users.json", error);
    if (!socialUsers) return nullptr;
    // A key of this run only: the stand-in's tokens die with it, and no other server (nor this
    // one restarted without the stand-in) accepts them.
    std::string runKey(32, '\0');
    randombytes_buf(runKey.data(), runKey.size());
    social = std::make_unique<SocialDirectory>(std::move(*socialUsers), std::move(runKey));
    backendLog("the social-network stand-in is on: its test users log in without a password");
  }

  std::unique_ptr<Mailer> mailer;
  if (settings.smtpUrl.empty()) {
    mailer = std::make_unique<MaildirOutbox>(settings.dataDir / "outbox");
  } else {
    // libcurl's global setup must not race with itself, so the once_flag runs it a single time per
    // process even if several backends are opened.
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    mailer = std::make_unique<SmtpMailer>(settings.smtpUrl);
  }
  const std::string from = settings.mailFrom.empty() ? "no-reply@quorvana.invalid" : settings.mailFrom;
  // The sender is copied into the mail's From header, where a line break would start a new header;
  // the check therefore comes before any mailer can use it.
  if (from.find_first_of("\r\n<>") != std::string::npos) {
    error = "the mail sender address may not contain line breaks or angle brackets";
    return nullptr;
  }
  backendLog(std::string("ready; recovery mail goes ") + (settings.smtpUrl.empty() ? "to the outbox folder" : "by SMTP"));
  return std::make_unique<Backend>(std::make_unique<BackendParts>(std::move(store), settings.tokenKey,
                                                                  settings.hashingThreads, std::move(social),
                                                                  std::move(mailer), from));
}

}  // namespace quorvana::server
