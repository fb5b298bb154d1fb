/*
 * Passes each call on to the page's vault, first copying names and secrets into strings because
 * the C functions take zero-terminated text, which a string_view does not promise.
 */
#include "platform/web/WebCredentialStore.h"

#include <cstdlib>
#include <string>

// The page's vault (web/shell/vault.js), reached through web/quorvana_web.js.
extern "C" {
char* quorvana_vault_get(const char* name);  // malloc'd, or null
int quorvana_vault_set(const char* name, const char* secret, int length);
void quorvana_vault_remove(const char* name);
}

namespace quorvana {

std::optional<std::string> WebCredentialStore::get(std::string_view name) const {
  char* secret = quorvana_vault_get(std::string(name).c_str());
  if (!secret) return std::nullopt;
  // The returned buffer is this side's to free, so its text is copied out first.
  std::string out(secret);
  std::free(secret);
  return out;
}

bool WebCredentialStore::set(std::string_view name, std::string_view secret) {
  const std::string text(secret);
  return quorvana_vault_set(std::string(name).c_str(), text.c_str(), static_cast<int>(text.size())) != 0;
}

void WebCredentialStore::remove(std::string_view name) { quorvana_vault_remove(std::string(name).c_str()); }

}  // namespace quorvana
