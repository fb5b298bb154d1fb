// Builds the backend with its store, mailer and (when asked for) the social-network stand-in:
// the one place that knows both the backend and the stand-in.

#include <curl/curl.h>
#include <sodium.h>
#include <sys/stat.h>

#include <algorithm>
#include <mutex>

#include "server/backend/Backend.h"
#include "server/backend/BackendLog.h"
#include "server/backend/MaildirOutbox.h"
#include "server/backend/SmtpMailer.h"
#include "server/social/SocialStandIn.h"

namespace quorvana::server {

std::unique_ptr<BackendApi> openBackend(const BackendSettings& settings, std::string& error) {
  if (settings.tokenKey.size() < 16) {
    error = "the token key must hold at least 16 bytes (see ServiceTokens::loadOrCreateKey)";
    return nullptr;
  }
  std::error_code ec;
  if (!settings.dataDir.empty()) {
    std::filesystem::create_directories(settings.dataDir, ec);
    if (ec) {
      error = "cannot create the data folder " + settings.dataDir.string() + ": " + ec.message();
      return nullptr;
    }
  }
  auto store = openStore(settings.dbUrl.empty() ? "sqlite:" : settings.dbUrl, settings.dataDir, error,
                         StoreOptions{settings.dbPoolSize, settings.allowNotDurable});
  if (!store) return nullptr;
  std::unique_ptr<SocialNetwork> social;
  if (settings.socialStandIn) {
    // Friends who already play are not invitable. The store outlives the stand-in: both belong
    // to the backend, which drops the stand-in first.
    social = SocialStandIn::open(settings.dataDir, [store = store.get()](const std::string& id) {
      return store->accountForSocialUser(id, false, "").accountId.has_value();
    }, error);
    if (!social) return nullptr;
    backendLog("the social-network stand-in is on: its test users log in without a password");
  }

  std::unique_ptr<Mailer> mailer;
  if (settings.smtpUrl.empty()) {
    mailer = std::make_unique<MaildirOutbox>(settings.dataDir / "outbox");
  } else {
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    mailer = std::make_unique<SmtpMailer>(settings.smtpUrl);
  }
  const std::string from = settings.mailFrom.empty() ? "no-reply@quorvana.invalid" : settings.mailFrom;
  if (from.find_first_of("\r\n<>") != std::string::npos) {
    error = "the mail sender address may not contain line breaks or angle brackets";
    return nullptr;
  }
  std::string adSecret = settings.adRewardSecret;
  if (!adSecret.empty() && adSecret.size() < 16) {
    error = "the ad network's reward secret must hold at least 16 bytes";
    return nullptr;
  }
  if (adSecret.empty() && settings.storeStandIn) {
    // The stand-in signs its own rewards: a secret for this run, never written anywhere.
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    adSecret.assign(reinterpret_cast<const char*>(bytes), sizeof bytes);
  }
  backendLog(std::string("ready; recovery mail goes ") + (settings.smtpUrl.empty() ? "to the outbox folder" : "by SMTP"));
  if (settings.storeStandIn) backendLog("the store stand-in is on: it signs receipts and video rewards without payment");
  auto parts = std::make_unique<BackendParts>(std::move(store), settings.tokenKey, settings.hashingThreads,
                                              std::move(social), std::move(mailer), from,
                                              settings.guestAccountsPerAddressPerHour);
  parts->storeStandIn = settings.storeStandIn;
  if (!adSecret.empty()) parts->adRewards = std::make_unique<ServiceTokens>(adSecret);
  parts->videoReward = settings.videoReward;
  parts->matchBooks = std::make_unique<MatchBooks>(*parts->store, settings.nodeName);
  // The records' tables live beside the store's, in the same database.
  auto recordStore = records::RecordStore::open(settings.dbUrl.empty() ? "sqlite:" : settings.dbUrl, settings.dataDir, error,
                                                std::max(1, settings.dbPoolSize / 4));
  if (!recordStore) {
    error = "match records: " + error;
    return nullptr;
  }
  parts->matchRecords = std::make_unique<records::MatchRecords>(std::move(recordStore));
  // Matches this node booked and never finished (it died mid-match): their stakes go back now.
  try {
    if (const int returned = parts->matchBooks->recoverUnfinished(); returned > 0) {
      backendLog("returned the stakes of " + std::to_string(returned) + " unfinished matches");
    }
  } catch (const StoreError& e) {
    error = std::string("cannot return the stakes of unfinished matches: ") + e.what();
    return nullptr;
  }
  return std::make_unique<Backend>(std::move(parts));
}

}  // namespace quorvana::server
