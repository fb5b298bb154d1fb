#pragma once
// Protected storage for secrets of the device (the e-mail account's password): never in the
// preferences file in clear.
#include <optional>
#include <string>
#include <string_view>

namespace quorvana {

class Prefs;

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  virtual std::optional<std::string> get(std::string_view name) const = 0;
  // False (the secret is not kept) when it could not be written.
  virtual bool set(std::string_view name, std::string_view secret) = 0;
  virtual void remove(std::string_view name) = 0;
};

// Moves a secret found in clear in the preferences under `key` into `store`, once: it is removed
// from the preferences (and they are saved) only after the store has it. True when one moved.
bool moveClearSecret(Prefs& prefs, CredentialStore& store, std::string_view key);

}  // namespace quorvana
