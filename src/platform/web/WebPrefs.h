#pragma once
// The preferences in the browser: the same file as on the desktop (FilePrefs), in the profile
// folder that the page keeps in IndexedDB; each save also asks the page to write that folder
// back to IndexedDB.
#include "platform/services/FilePrefs.h"

namespace quorvana {

class WebPrefs final : public FilePrefs {
 public:
  using FilePrefs::FilePrefs;
  bool Save() override;
};

// Asks the page to write the profile folder back to IndexedDB (soon, once for many calls).
void saveWebProfile();

}  // namespace quorvana
