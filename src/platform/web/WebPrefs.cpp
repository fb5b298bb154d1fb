/*
 * Writes the preferences file first, then signals the page, even if that write failed.
 */
#include "platform/web/WebPrefs.h"

extern "C" void quorvana_profile_saved();

namespace quorvana {

bool WebPrefs::Save() {
  const bool saved = FilePrefs::Save();
  saveWebProfile();
  return saved;
}

void saveWebProfile() { quorvana_profile_saved(); }

}  // namespace quorvana
