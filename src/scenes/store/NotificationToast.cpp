/*
 * Looks for fired notices twice a second, queues them and works through the queue one toast at a
 * time. addNotificationToast builds the hidden toast with its two labels and hands them to a view
 * that sits on the screen root, so hiding the toast leaves the view's own object active. The queue
 * and hideAt_ carry the state from one look to the next.
 */
#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/Notifications.h"
#include "scenes/shared/SceneLook.h"
#include "scenes/shared/SceneNodes.h"
#include "scenes/store/StoreScreens.h"
#include "store/WallClock.h"

namespace quorvana {
namespace {

// Shows the device's fired notifications one after another as a toast over the menu's title:
// what fired while the game was closed at the next start, what fires while it runs at once.
class NotificationToastView : public Cloneable<NotificationToastView> {
 public:
  static constexpr double kShownSeconds = 5.0;
  ObjectHandle toast;
  Ref<Text> title, text;

  void Update() override {
    const double now = world().time();
    if (now < nextLook_) return;
    // Everything below, hiding included, runs only on these half-second looks, so a toast can
    // outstay kShownSeconds by up to about half a second.
    nextLook_ = now + 0.5;
    if (auto notifications = services(world()).notifications) {
      const auto clock = WallClock::toSystemTime(WallClock::of(world()).utcTicks());
      for (auto& notice : notifications->due(clock)) {
        log().write("Notification: " + notice.title + ": " + notice.text);
        queue_.push_back(std::move(notice));
      }
    }
    GameObject* shown = toast.get();
    if (!shown) return;
    // New notices wait in the queue while a toast still has time left. Once hideAt_ has passed, a
    // waiting notice replaces the text directly, without the toast being hidden in between.
    if (shown->activeSelf() && now < hideAt_) return;
    if (queue_.empty()) {
      if (shown->activeSelf()) shown->SetActive(false);
      return;
    }
    if (Text* t = title.get()) t->text = queue_.front().title;
    if (Text* t = text.get()) t->text = queue_.front().text;
    queue_.erase(queue_.begin());
    shown->SetActive(true);
    hideAt_ = now + kShownSeconds;
  }

 private:
  double nextLook_ = 0, hideAt_ = 0;
  std::vector<Notifications::Notice> queue_;
};

}  // namespace

void addNotificationToast(World& world, GameObject& screenRoot) {
  GameObject& toast = look::place(sceneNode(world, &screenRoot, "NotificationToast", false), {0, 440}, {660, 110});
  look::paint(toast, "panel", {0.13f, 0.16f, 0.24f, 0.95f});
  GameObject& title = look::label(world, &toast, "NotificationTitle", {}, {0, 22}, {620, 44}, 30, look::kGold, true);
  GameObject& text = look::label(world, &toast, "NotificationText", {}, {0, -24}, {620, 40}, 26, look::kWhite);
  auto& view = screenRoot.AddComponent<NotificationToastView>();
  view.toast = toast.handle();
  view.title = Ref<Text>(title.GetComponent<Text>());
  view.text = Ref<Text>(text.GetComponent<Text>());
}

}  // namespace quorvana
