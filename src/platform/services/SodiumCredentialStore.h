#pragma once
// Secrets encrypted with libsodium's secretbox (XSalsa20-Poly1305) under a random key kept in
// a key file only the user can read. Both files live in the device's profile folder and are
// written atomically. An unreadable or tampered file counts as holding no secrets.
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "platform/services/CredentialStore.h"

namespace quorvana {

class SodiumCredentialStore : public CredentialStore {
 public:
  using LogFn = std::function<void(std::string)>;
  explicit SodiumCredentialStore(std::filesystem::path profileDir, LogFn log = nullptr);

  std::optional<std::string> get(std::string_view name) const override;
  bool set(std::string_view name, std::string_view secret) override;
  void remove(std::string_view name) override;

  static constexpr const char* kKeyFile = "credentials.key";
  static constexpr const char* kSecretsFile = "credentials.sealed";

 private:
  bool ensureKey();
  void load();
  bool save();
  std::filesystem::path folder_;
  LogFn log_;
  std::string key_;                                        // raw key bytes
  std::map<std::string, std::string, std::less<>> sealed_;  // name -> nonce + ciphertext
};

}  // namespace quorvana
