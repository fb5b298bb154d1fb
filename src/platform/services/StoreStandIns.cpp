/*
 * Equips a device with a purchase service and ad networks that run inside the program. The world
 * must outlive the ledger, whose log callback holds a reference to it.
 */
#include "platform/services/StoreStandIns.h"

#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/StandInAdNetwork.h"
#include "platform/services/StandInPurchases.h"

namespace quorvana {

void installStoreStandIns(World& world, const std::filesystem::path& profileDir) {
  DeviceServices& device = services(world);
  auto ledger = std::make_shared<PurchaseLedger>(profileDir.empty() ? std::filesystem::path{} : profileDir / "purchases.json",
                                                 [&world](std::string line) { world.log().write(line); });
  // The backend is handed over as it is now, so it has to be set on the device before this call.
  device.purchases = std::make_shared<StandInPurchases>(world, device.backend, std::move(ledger));
  for (const char* name : {"audience", "publisher", "games"})
    device.adNetworks[name] = std::make_shared<StandInAdNetwork>(world, name);
}

}  // namespace quorvana
