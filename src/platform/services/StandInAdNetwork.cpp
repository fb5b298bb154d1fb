/*
 * Plays an ad network inside the game: load() marks a format ready, show() turns that into the one
 * current showing, and close() ends it and decides on the reward. State changes at once, but the
 * events about it go through emit() and reach the handlers later. All formats share the single
 * showing, so a second show() is turned down until close().
 */
#include "platform/services/StandInAdNetwork.h"

#include <cstdio>
#include <random>

#include "platform/core/World.h"

namespace quorvana {
namespace {

// Impression ids name a showing across runs and devices (a reward is granted once per id), so
// they take fresh randomness rather than the world's reproducible draws.
std::string uniqueSuffix() {
  // Two 32-bit draws print as 16 hex digits, and the seventeenth byte holds the terminating NUL.
  static std::random_device device;
  char text[17];
  std::snprintf(text, sizeof text, "%08x%08x", device(), device());
  return text;
}

}  // namespace

StandInAdNetwork::StandInAdNetwork(World& world, std::string name) : world_(world), name_(std::move(name)) {}

template <class Pick>
void StandInAdNetwork::emit(AdFormat format, Pick pick) {
  // The handlers are looked up when the posted call runs, not now, so events queued before a
  // setEvents() or dispose() meet the new or emptied set.
  std::weak_ptr<int> alive = alive_;
  world_.post([this, alive, format, pick = std::move(pick)] {
    if (!alive.lock()) return;
    pick(state(format).events);
  });
}

void StandInAdNetwork::initialize(const std::string& appId, const std::string&) {
  initialized_ = !appId.empty();
  const std::string detail = initialized_ ? "true" : "false";
  for (AdFormat format : {AdFormat::Interstitial, AdFormat::RewardedVideo})
    emit(format, [ok = initialized_, detail](AdEvents& e) {
      if (e.initialized) e.initialized(ok, detail);
    });
}

void StandInAdNetwork::setEvents(AdFormat format, AdEvents events) { state(format).events = std::move(events); }

void StandInAdNetwork::load(AdFormat format, const std::string& placement) {
  FormatState& s = state(format);
  s.placement = placement;
  // An ad already waiting is kept and no second loaded event is sent, though the placement above
  // is replaced.
  if (s.loaded) return;
  if (!s.fill) {
    emit(format, [](AdEvents& e) {
      if (e.failedToLoad) e.failedToLoad("No fill", "");
    });
    return;
  }
  s.loaded = true;
  emit(format, [](AdEvents& e) {
    if (e.loaded) e.loaded();
  });
}

bool StandInAdNetwork::isLoaded(AdFormat format) const {
  auto it = formats_.find(format);
  return it != formats_.end() && it->second.loaded;
}

void StandInAdNetwork::show(AdFormat format, const std::string& location) {
  FormatState& s = state(format);
  if (!s.loaded || showing_) {
    emit(format, [location, busy = showing_.has_value()](AdEvents& e) {
      if (e.failedToLoad) e.failedToLoad(busy ? "Another ad is showing" : "No ad loaded", location);
    });
    return;
  }
  // One load pays for one showing; the next show() needs another load().
  s.loaded = false;
  AdShowing ad;
  ad.network = name_;
  ad.format = format;
  ad.placement = s.placement;
  ad.location = location;
  ad.lengthSeconds = format == AdFormat::RewardedVideo ? videoSeconds_ : 0.0;
  ad.shownAt = world_.time();
  ad.impressionId = name_ + "-" + std::to_string(++impressions_) + "-" + uniqueSuffix();
  ad.headline = format == AdFormat::RewardedVideo ? "Watch to the end for your coins" : "Quorvana: play Ludo with friends";
  showing_ = ad;
  shown_.push_back(ad);
  emit(format, [](AdEvents& e) {
    if (e.impression) e.impression();
  });
}

void StandInAdNetwork::dispose(AdFormat format) {
  FormatState& s = state(format);
  s.loaded = false;
  s.events = {};
}

void StandInAdNetwork::click() {
  if (!showing_) return;
  emit(showing_->format, [](AdEvents& e) {
    if (e.clicked) e.clicked();
  });
}

void StandInAdNetwork::close() {
  if (!showing_) return;
  const AdShowing ad = *showing_;
  showing_.reset();
  // A 15-second video shown at time 100 pays when closed at 115 or later, but not at 114. The time
  // is taken here, not when the event arrives.
  const bool watched = ad.format == AdFormat::RewardedVideo && world_.time() - ad.shownAt >= ad.lengthSeconds;
  emit(ad.format, [ad, watched](AdEvents& e) {
    // The reward goes out before the closed event, so a handler for the latter can already count
    // on it.
    if (watched && e.rewarded) e.rewarded(ad.impressionId);
    if (e.closed) e.closed(ad.location);
  });
}

}  // namespace quorvana
