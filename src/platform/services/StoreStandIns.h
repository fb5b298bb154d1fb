#pragma once
// Gives a device our own purchase service and the three ad networks ("audience", "publisher",
// "games"), for the composition root of every program that shows the store. The purchase
// ledger lives in `profileDir`/purchases.json (in memory when the folder is empty), beside the
// device's preferences but apart from them.
#include <filesystem>

namespace quorvana {

class World;

void installStoreStandIns(World& world, const std::filesystem::path& profileDir);

}  // namespace quorvana
