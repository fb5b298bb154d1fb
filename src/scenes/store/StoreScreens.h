#pragma once
// The menu's way into the store: the wheel's and the shop's buttons under the menu's canvas
// and their screens (hidden until opened) under the menu's root.
namespace quorvana {

class GameObject;
class World;

void addStoreScreens(World& world, GameObject& screenRoot, GameObject& menuCanvas);

// The fortune wheel screen ("FortuneWheelScreen"), hidden; its "WheelButton" on `menuCanvas`.
void addWheelScreen(World& world, GameObject& screenRoot, GameObject& menuCanvas);

// The store ("ShopScreen"), hidden, with its chat, emoji and coin pages behind their tabs and
// the purchase service's payment dialog; its "ShopButton" on `menuCanvas`.
void addShopScreen(World& world, GameObject& screenRoot, GameObject& menuCanvas);

// The ad a network shows ("AdOverlay", over every screen of the menu) with its close button,
// and the menu's "1 Video = N Coins" button that shows a rewarded video.
void addAdOverlay(World& world, GameObject& screenRoot, GameObject& menuCanvas);

// The toast ("NotificationToast", over the menu's title) that shows the device's local
// notifications once they have fired.
void addNotificationToast(World& world, GameObject& screenRoot);

}  // namespace quorvana
