/*
 * Passes a screen's request for an interstitial along the adapters until one has an ad or every
 * active one was asked. Start creates the adapters, lets them begin loading and ranks them; loadAd
 * then filters a request by location and hands it to the adapter at the current index. The
 * adapters hold no pointer to the controller: they share one Shared record per world, where the
 * index, the attempt count and the open-request flag tell them whether and where to move on.
 * Network events change the same record later, so a request can still be open after loadAd has
 * returned.
 */
#include "store/AdsController.h"

#include <algorithm>

#include "match/MatchEventText.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/Prefs.h"
#include "state/GameManager.h"
#include "state/StaticStrings.h"

namespace quorvana {

AdsController::Shared& AdsController::shared(World& world) { return world.single<Shared>(); }

AdsController* AdsController::registered(World& world) {
  return dynamic_cast<AdsController*>(GameManager::Instance(world).adsController.get());
}

AdsController::AdsController() = default;
// A copy (of a template) starts without adapters; it makes its own when it starts.
AdsController::AdsController(const AdsController& other)
    : Cloneable<AdsController>(other),
      displayType(other.displayType),
      AudienceAdOrder(other.AudienceAdOrder),
      PublisherAdOrder(other.PublisherAdOrder),
      GameAdOrder(other.GameAdOrder),
      AudiencePlacementId(other.AudiencePlacementId),
      PublisherAppId(other.PublisherAppId),
      GamesAppId(other.GamesAppId),
      GamesAppSignature(other.GamesAppSignature),
      ShowAdOnMenuScene(other.ShowAdOnMenuScene),
      ShowAdOnGameOver(other.ShowAdOnGameOver),
      ShowAdOnPause(other.ShowAdOnPause),
      ShowAdOnLevelFinish(other.ShowAdOnLevelFinish),
      ShowAdOnFacebookFriends(other.ShowAdOnFacebookFriends),
      ShowAdOnGameFinishWindow(other.ShowAdOnGameFinishWindow),
      ShowAdOnStoreWindow(other.ShowAdOnStoreWindow),
      ShowAdOnGamePropertiesWindow(other.ShowAdOnGamePropertiesWindow),
      loadAdInMenuAfterStart(other.loadAdInMenuAfterStart),
      NetworksCount(other.NetworksCount) {}
AdsController::~AdsController() = default;

void AdsController::Start() {
  GameManager& gm = GameManager::Instance(world());
  world().dontDestroyOnLoad(gameObject());
  // A controller kept from an earlier scene is met here by the second one, which leaves before
  // touching the shared record; its registered_ stays false, and OnDestroy relies on that.
  if (Component* live = gm.adsController.get(); live && live != this) {
    world().destroy(gameObject());
    return;
  }
  gm.adsController = Ref<Component>(this);
  registered_ = true;
  Shared& s = shared(world());
  // Clears what an earlier controller left, such as its index. The ids must be in place before
  // init() below, because the adapters read them from here for their first load.
  s = Shared{};
  s.audiencePlacementId = AudiencePlacementId;
  s.publisherAppId = PublisherAppId;
  s.gamesAppId = GamesAppId;
  s.gamesAppSignature = GamesAppSignature;
  s.go = ObjectHandle(&gameObject());
  s.activeNetworks = NetworksCount;
  networksInit_.clear();
  networksInit_.push_back(std::make_unique<AudienceAdNetwork>(world()));
  networksInit_.push_back(std::make_unique<PublisherAdNetwork>(world()));
  networksInit_.push_back(std::make_unique<GameAdNetwork>(world()));
  // Trims from the end or pads with null: a count of 2 drops the games adapter, 5 adds two empty
  // entries, and a negative count is taken as 0.
  networksInit_.resize(static_cast<std::size_t>(std::max(0, NetworksCount)));
  s.networks.assign(networksInit_.size(), nullptr);
  for (std::size_t i = 0; i < networksInit_.size(); ++i) {
    if (!networksInit_[i]) continue;
    networksInit_[i]->init();
    s.networks[i] = networksInit_[i].get();
  }
  s.activeNetworks = static_cast<int>(std::count_if(s.networks.begin(), s.networks.end(), [](auto* n) { return n; }));
  parseStringAndSortNetworks(std::to_string(AudienceAdOrder) + ";" + std::to_string(PublisherAdOrder) + ";" +
                             std::to_string(GameAdOrder));
}

void AdsController::OnDestroy() {
  if (!registered_) return;  // a second controller never owned the networks
  Shared& s = shared(world());
  for (adNetwork* network : s.networks)
    if (network) network->destroyAd();
  s.networks.clear();
  s.activeNetworks = 0;
  networksInit_.clear();
  log().write("InterstitialAdTest was destroyed!");
}

// Builds the whole ranking before it touches the shared list, so bad input leaves the previous
// order in place. Example: "3;0;1" switches the publisher off and gives the slots games, audience,
// empty, with two active networks.
void AdsController::parseStringAndSortNetworks(const std::string& order) {
  log().write("Parsing mediation networks");
  Shared& s = shared(world());
  std::string text = order;
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::vector<std::string> parts = splitEventText(text);
  if (parts.size() != networksInit_.size()) return;
  std::vector<std::pair<long, std::size_t>> ranked;  // (order, adapter) of the networks switched on
  for (std::size_t i = 0; i < parts.size(); ++i) {
    long n = 0;
    try {
      std::size_t used = 0;
      n = std::stol(parts[i], &used);
      // stol stops at the first character that is no digit, so "2x" would pass as 2 without this
      // check; the throw joins stol's own errors in the handler below.
      if (used != parts[i].size()) throw std::invalid_argument("trailing text");
    } catch (...) {
      log().write("Mediation order is not a list of numbers: " + order.substr(0, 64));
      return;
    }
    if (n >= 1 && networksInit_[i]) ranked.emplace_back(n, i);
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Active adapters fill the front slots without gaps, so an index taken modulo activeNetworks
  // lands on a real adapter.
  s.networks.assign(networksInit_.size(), nullptr);
  for (std::size_t slot = 0; slot < ranked.size(); ++slot) s.networks[slot] = networksInit_[ranked[slot].second].get();
  s.activeNetworks = static_cast<int>(ranked.size());
  s.currentAdIndex = 0;
}

void AdsController::loadAd(AdLocation location) {
  switch (location) {
    case AdLocation::GameStart:
      if (!ShowAdOnMenuScene) return;
      ++menuLoadCount;
      // With loadAdInMenuAfterStart off, the first menu visit is counted and skipped, and the
      // second goes on.
      if (menuLoadCount < 2 && !loadAdInMenuAfterStart) {
        log().write("Skip AD on game start");
        return;
      }
      log().write("Load AD Game start");
      break;
    case AdLocation::GameOver: if (!ShowAdOnGameOver) return; break;
    case AdLocation::LevelComplete: if (!ShowAdOnLevelFinish) return; break;
    case AdLocation::Pause: if (!ShowAdOnPause) return; break;
    case AdLocation::FacebookFriends: if (!ShowAdOnFacebookFriends) return; break;
    case AdLocation::GameFinishWindow: if (!ShowAdOnGameFinishWindow) return; break;
    case AdLocation::StoreWindow: if (!ShowAdOnStoreWindow) return; break;
    case AdLocation::GamePropertiesWindow: if (!ShowAdOnGamePropertiesWindow) return; break;
  }
  if (prefs(world()).GetInt(StaticStrings::PrefsPlayerRemovedAds, 0) != 0) return;
  Shared& s = shared(world());
  if (s.activeNetworks <= 0) {
    log().write("No ad network is switched on");
    return;
  }
  s.displayAttempts = 0;
  s.requestOpen = true;
  // FALLBACK begins each request at the first-ranked adapter; SEQUENCE goes on from where the last
  // shown ad left the index.
  if (displayType == DisplayType::FALLBACK) s.currentAdIndex = 0;
  if (displayType == DisplayType::SEQUENCE || displayType == DisplayType::FALLBACK) {
    s.currentAdIndex %= s.activeNetworks;
    if (adNetwork* network = s.networks[static_cast<std::size_t>(s.currentAdIndex)]) network->loadAd();
  }
  ++displayCount;
}

// ---- adapters

AdsController::adNetwork::adNetwork(World& world, std::string networkName) : world_(world), name_(std::move(networkName)) {}

AdsController::Shared& AdsController::adNetwork::state() const { return shared(world_); }

AdNetwork* AdsController::adNetwork::network() const {
  const auto& all = services(world_).adNetworks;
  auto it = all.find(name_);
  return it == all.end() ? nullptr : it->second.get();
}

void AdsController::adNetwork::write(const std::string& line) const { world_.log().write(line); }

// The next adapter's loadAd may come straight back here, and the attempt count ends that chain.
// With three active networks the counts 1 and 2 move on and 3 closes the request, so each is asked
// at most once.
void AdsController::adNetwork::loadNextNetwork() {
  Shared& s = state();
  ++s.displayAttempts;
  if (s.activeNetworks <= 0 || s.displayAttempts >= s.activeNetworks) {
    s.requestOpen = false;  // every network was tried
    return;
  }
  // Empty slots are skipped; at most one pass over the slots.
  for (std::size_t step = 0; step < s.networks.size(); ++step) {
    s.currentAdIndex = (s.currentAdIndex + 1) % s.activeNetworks;
    if (adNetwork* next = s.networks[static_cast<std::size_t>(s.currentAdIndex)]) {
      next->loadAd();
      return;
    }
  }
}

AdsController::AudienceAdNetwork::AudienceAdNetwork(World& world, std::string networkName, std::string label)
    : adNetwork(world, std::move(networkName)), label_(std::move(label)) {}

void AdsController::AudienceAdNetwork::init() {
  write(label_ + " ad network starts");
  AdNetwork* ads = network();
  if (!ads) return;
  const std::string tag = label_;
  AdEvents events;
  // The callbacks capture this; guarded() turns them into no-ops once the adapter is destroyed, so
  // a late event can't reach a dead object.
  events.loaded = guarded([this, tag] {
    write(tag + " Interstitial ad loaded.");
    isLoaded = true;
  });
  // Does not move on: loadAd already passed the request along when it found no ad ready.
  events.failedToLoad = guarded([this, tag](const std::string& error, const std::string&) {
    write(tag + " Interstitial ad failed to load with error: " + error);
  });
  events.impression = guarded([this, tag] { write(tag + " Interstitial ad logged impression."); });
  events.clicked = guarded([this, tag] { write(tag + " Interstitial ad clicked."); });
  events.closed = guarded([this, tag](const std::string&) {
    write(tag + " Interstitial ad closed.");
    if (AdNetwork* again = network()) again->load(AdFormat::Interstitial, state().audiencePlacementId);
  });
  // Handlers go in before the load, or an early loaded event could be missed and isLoaded would
  // stay false.
  ads->setEvents(AdFormat::Interstitial, std::move(events));
  ads->load(AdFormat::Interstitial, name_ == "audience" ? state().audiencePlacementId : state().publisherAppId);
}

void AdsController::AudienceAdNetwork::loadAd() {
  write(label_ + " ad network loads an ad");
  AdNetwork* ads = network();
  if (ads && isLoaded) {
    Shared& s = state();
    // Moves on before showing, so the next SEQUENCE request starts at the following slot: index 2
    // of 3 becomes 0. max() guards the modulo when no network is active.
    s.currentAdIndex = (s.currentAdIndex + 1) % std::max(1, s.activeNetworks);
    s.requestOpen = false;
    ads->show(AdFormat::Interstitial, "");
    isLoaded = false;
    return;
  }
  // This load serves a later request; the present one goes to the next adapter at once.
  if (ads) ads->load(AdFormat::Interstitial, name_ == "audience" ? state().audiencePlacementId : state().publisherAppId);
  loadNextNetwork();
}

void AdsController::AudienceAdNetwork::destroyAd() {
  if (AdNetwork* ads = network()) ads->dispose(AdFormat::Interstitial);
  isLoaded = false;
}

void AdsController::GameAdNetwork::init() {
  write("Games ad network starts");
  AdNetwork* ads = network();
  if (!ads) return;
  AdEvents events;
  events.initialized = guarded([this](bool, const std::string& detail) { write("didInitialize: " + detail); });
  events.failedToLoad = guarded([this](const std::string& error, const std::string& location) {
    write("didFailToLoadInterstitial: " + error + " at location " + location);
    if (state().requestOpen) loadNextNetwork();
  });
  // Closing the request here keeps a failed reload after the ad from bringing up another network's
  // ad.
  events.impression = guarded([this] { state().requestOpen = false; });
  events.closed = guarded([this](const std::string& location) {
    write("didCloseInterstitial: " + location);
    Shared& s = state();
    s.currentAdIndex = (s.currentAdIndex + 1) % std::max(1, s.activeNetworks);
    if (AdNetwork* again = network()) again->load(AdFormat::Interstitial, "Default");
  });
  ads->setEvents(AdFormat::Interstitial, std::move(events));
  ads->initialize(state().gamesAppId, state().gamesAppSignature);
  ads->load(AdFormat::Interstitial, "Default");
}

// Keeps no ready flag: it asks for the ad and leaves the request open, so the impression event
// ends it or the failure event passes it on. Only a missing network moves on directly.
void AdsController::GameAdNetwork::loadAd() {
  write("Games ad network loads an ad");
  if (AdNetwork* ads = network()) ads->show(AdFormat::Interstitial, "Default");
  else loadNextNetwork();
}

}  // namespace quorvana
