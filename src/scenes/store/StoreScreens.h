#pragma once
// The menu's way into the store: the wheel's and the shop's buttons under the menu's canvas
// and their screens (hidden until opened) under the menu's root.
#include "platform/core/Handle.h"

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

// The ad layer ("AdOverlay", hidden) under `screenRoot`: whatever ad a network shows, with its
// close button.
void addAdLayer(World& world, GameObject& screenRoot);

// The run's AdsController ("AdsController", kept across scenes) with the game's ad settings,
// when the device has ad networks and no controller yet. Every scene of a device calls it.
void keepAdvertising(World& world);

// The match's ads: an interstitial asked for when the results window opens, drawn over the
// match.
void addMatchAds(World& world, ObjectHandle resultsWindow);

// The toast ("NotificationToast", over the menu's title) that shows the device's local
// notifications once they have fired.
void addNotificationToast(World& world, GameObject& screenRoot);

}  // namespace quorvana
