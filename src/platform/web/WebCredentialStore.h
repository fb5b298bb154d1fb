#pragma once
// The device's secrets (the device token, a saved password) in the browser: encrypted with
// AES-GCM under a key the page made non-extractable with Web Crypto (the page can use the key
// but never read it), ciphertexts and key kept in IndexedDB, never in localStorage. The page
// opens the vault before the game starts, so reads are answered at once from its memory;
// writes are encrypted and stored in the background. Where the page is not a secure context
// (plain http to a host other than this machine) the browser offers no Web Crypto: secrets
// then live for the visit only, and the page logs why.
#include "platform/services/CredentialStore.h"

namespace quorvana {

class WebCredentialStore final : public CredentialStore {
 public:
  std::optional<std::string> get(std::string_view name) const override;
  bool set(std::string_view name, std::string_view secret) override;
  void remove(std::string_view name) override;
};

}  // namespace quorvana
