// The online manager's chat connection: made once the room service's token is in, with a chat
// token of its own, and given a fresh one whenever the chat service refuses the one it holds
// (the client reconnects by itself with a growing pause). Channels, friends and presence are
// the friends menu's, which builds on this connection.
#include "online/OnlineManager.h"
#include "platform/core/World.h"
#include "platform/services/ChatService.h"
#include "state/GameManager.h"

namespace quorvana {

void OnlineManager::connectChat() {
  if (!chatClient) chatClient = GameManager::Instance(world()).chatClient;
  listenToChat();
  BackendService* service = backend();
  if (!chatClient || !service || chatClient->connected()) return;
  Ref<OnlineManager> self(this);
  const std::string account = accountId;
  service->getServiceToken("chat", [self, account](BackendResult result, std::string token) {
    OnlineManager* online = self.get();
    if (!online || online->accountId != account || !online->chatClient) return;
    if (!result.ok) {
      online->log().write("Chat token error: " + result.error);
      return;
    }
    ChatConnectSettings settings;
    settings.appVersion = kAppVersion;
    settings.userId = account;
    settings.token = token;
    settings.refreshToken = [self, account](std::function<void(std::string)> done) {
      OnlineManager* owner = self.get();
      BackendService* backend = owner && owner->accountId == account ? owner->backend() : nullptr;
      if (!backend) {
        done({});
        return;
      }
      backend->getServiceToken("chat", [done](BackendResult answer, std::string fresh) { done(answer.ok ? fresh : std::string()); });
    };
    if (!online->chatClient->connect(std::move(settings))) online->log().write("Chat connect refused in this state");
  });
}

void OnlineManager::disconnectChat() {
  if (chatClient) chatClient->disconnect();
}

}  // namespace quorvana
