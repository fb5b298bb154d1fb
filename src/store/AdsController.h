#pragma once
// Interstitial advertising over three networks tried in a configured order: the social
// network's audience network, a publisher network and a games network, each behind an adapter
// with the same operations. A screen asks with loadAd(location); the location's switch, the
// player's removed-ads preference and the first menu visit decide whether to ask at all; the
// request goes to the network at `currentAdIndex` and moves on while a network has no ad.
//
// The order is a bounded list: the switched-on networks sorted by their order numbers, the
// switched-off ones leaving empty slots at the end, which are never asked. With no network
// switched on nothing is requested. Only the controller the registry holds owns and releases
// the networks; a second one removes itself untouched.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/services/AdNetwork.h"

namespace quorvana {

enum class AdLocation {
  GameStart = 0,
  GameOver = 1,
  LevelComplete = 2,
  Pause = 3,
  FacebookFriends = 4,
  GameFinishWindow = 5,
  StoreWindow = 6,
  GamePropertiesWindow = 7,
};

class AdsController : public Cloneable<AdsController> {
 public:
  enum class DisplayType { SEQUENCE = 0, FALLBACK = 1 };

  class IAdNetwork {
   public:
    virtual ~IAdNetwork() = default;
    virtual void init() = 0;
    virtual void loadAd() = 0;
    virtual void loadNextNetwork() = 0;
  };
  class adNetwork;
  class AudienceAdNetwork;
  class PublisherAdNetwork;
  class GameAdNetwork;

  // What every adapter shares: one per world, owned by the registered controller.
  struct Shared {
    int activeNetworks = 3;
    std::vector<adNetwork*> networks;  // sorted by order; empty slots at the end
    int currentAdIndex = 0;
    int displayAttempts = 0;
    // A screen's request is being passed along the networks: only then does a network's failure
    // to load move on to the next one (a failed load at start-up shows nothing).
    bool requestOpen = false;
    ObjectHandle go;
    std::string audiencePlacementId, publisherAppId, gamesAppId, gamesAppSignature;
  };
  static Shared& shared(World& world);
  // The controller the registry holds (the one that owns the networks), or nullptr.
  static AdsController* registered(World& world);

  DisplayType displayType = DisplayType::SEQUENCE;
  int AudienceAdOrder = 1, PublisherAdOrder = 2, GameAdOrder = 3;
  // The networks' account ids (one platform here).
  std::string AudiencePlacementId = "quorvana-interstitial";
  std::string PublisherAppId = "quorvana-publisher";
  std::string GamesAppId = "quorvana-games";
  std::string GamesAppSignature = "quorvana-signature";
  bool ShowAdOnMenuScene = false, ShowAdOnGameOver = false, ShowAdOnPause = false, ShowAdOnLevelFinish = false,
       ShowAdOnFacebookFriends = false, ShowAdOnGameFinishWindow = false, ShowAdOnStoreWindow = false,
       ShowAdOnGamePropertiesWindow = false;
  bool loadAdInMenuAfterStart = true;
  int NetworksCount = 3;
  int displayCount = 1;
  int menuLoadCount = 0;

  AdsController();
  AdsController(const AdsController& other);
  ~AdsController() override;

  void Start() override;
  void OnDestroy() override;

  void loadAd(AdLocation location);
  void parseStringAndSortNetworks(const std::string& order);

  // The adapters in creation order (audience, publisher, games).
  const std::vector<std::unique_ptr<adNetwork>>& networksInit() const { return networksInit_; }

 private:
  bool registered_ = false;
  std::vector<std::unique_ptr<adNetwork>> networksInit_;
};

// The adapters' common part: the platform network it wraps (or none) and the move to the next.
class AdsController::adNetwork : public AdsController::IAdNetwork {
 public:
  adNetwork(World& world, std::string networkName);
  void loadNextNetwork() override;
  virtual void destroyAd() {}
  const std::string& networkName() const { return name_; }

 protected:
  Shared& state() const;
  AdNetwork* network() const;
  void write(const std::string& line) const;
  // Handlers that run only while this adapter exists.
  template <class F>
  auto guarded(F f) {
    std::weak_ptr<int> alive = alive_;
    return [alive, f](auto&&... args) {
      if (alive.lock()) f(args...);
    };
  }

  World& world_;
  std::string name_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// Shows its network's interstitial when one is ready (advancing the index first), else starts
// loading one and moves on. The audience and the publisher adapters differ only in their lines.
class AdsController::AudienceAdNetwork : public AdsController::adNetwork {
 public:
  explicit AudienceAdNetwork(World& world, std::string networkName = "audience", std::string label = "Fb");
  void init() override;
  void loadAd() override;
  void destroyAd() override;
  bool isLoaded = false;

 private:
  std::string label_;
};

class AdsController::PublisherAdNetwork : public AdsController::AudienceAdNetwork {
 public:
  explicit PublisherAdNetwork(World& world) : AudienceAdNetwork(world, "publisher", "Publisher") {}
};

class AdsController::GameAdNetwork : public AdsController::adNetwork {
 public:
  explicit GameAdNetwork(World& world) : adNetwork(world, "games") {}
  void init() override;
  void loadAd() override;
};

}  // namespace quorvana
