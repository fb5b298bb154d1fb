#include "scenes/store/StoreScreens.h"

namespace quorvana {

void addStoreScreens(World& world, GameObject& screenRoot, GameObject& menuCanvas) {
  addWheelScreen(world, screenRoot, menuCanvas);
  addShopScreen(world, screenRoot, menuCanvas);
  addNotificationToast(world, screenRoot);
  addAdOverlay(world, screenRoot, menuCanvas);  // last: drawn over every store screen
}

}  // namespace quorvana
