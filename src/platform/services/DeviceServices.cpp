/*
 * Looks up a world's services, and installs a memory-only FilePrefs when preferences are asked for
 * while none are set.
 */
#include "platform/services/DeviceServices.h"

#include "platform/core/World.h"
#include "platform/services/FilePrefs.h"

namespace quorvana {

DeviceServices& services(World& world) { return world.single<DeviceServices>(); }

Prefs& prefs(World& world) {
  auto& s = services(world);
  if (!s.prefs) s.prefs = std::make_shared<FilePrefs>(std::filesystem::path{});
  return *s.prefs;
}

}  // namespace quorvana
