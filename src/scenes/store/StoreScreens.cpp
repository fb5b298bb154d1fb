#include "scenes/store/StoreScreens.h"

namespace quorvana {

void addStoreScreens(World& world, GameObject& screenRoot, GameObject& menuCanvas) {
  addWheelScreen(world, screenRoot, menuCanvas);
  addShopScreen(world, screenRoot, menuCanvas);
}

}  // namespace quorvana
