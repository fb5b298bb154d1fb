#pragma once
// One outside ad network as the game sees it: it loads interstitials and rewarded videos for
// a placement, shows a loaded one and reports what happens through AdEvents. The ad on screen
// is an AdShowing a screen can draw; the player's taps on it come back through click() and
// close(). Events arrive later, on the world's main thread, never inside the call.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quorvana {

enum class AdFormat { Interstitial, RewardedVideo };

// The ad on screen.
struct AdShowing {
  std::string network;
  AdFormat format = AdFormat::Interstitial;
  std::string placement;
  std::string location;      // where the game asked for it ("" for the network's default)
  std::string headline;      // what the ad says
  double lengthSeconds = 0;  // a video's running time; 0 for a still interstitial
  double shownAt = 0;        // world time when it appeared
  std::string impressionId;  // unique per showing
};

// Every handler may be empty.
struct AdEvents {
  std::function<void(bool ok, const std::string& detail)> initialized;
  std::function<void()> loaded;
  std::function<void(const std::string& error, const std::string& location)> failedToLoad;
  std::function<void()> impression;
  std::function<void()> clicked;
  std::function<void(const std::string& location)> closed;
  // A rewarded video watched to its end; once per showing.
  std::function<void(const std::string& impressionId)> rewarded;
};

class AdNetwork {
 public:
  virtual ~AdNetwork() = default;
  virtual const std::string& name() const = 0;
  // Prepares the network with its account ids; answers through `initialized`.
  virtual void initialize(const std::string& appId, const std::string& signature) = 0;
  // The handlers for one format; replaces earlier ones.
  virtual void setEvents(AdFormat format, AdEvents events) = 0;
  // Starts loading an ad; answers `loaded` or `failedToLoad`.
  virtual void load(AdFormat format, const std::string& placement) = 0;
  virtual bool isLoaded(AdFormat format) const = 0;
  // Shows the loaded ad (the ad is then used up); without one it answers `failedToLoad`.
  virtual void show(AdFormat format, const std::string& location) = 0;
  // Releases the loaded ad and the handlers of the format.
  virtual void dispose(AdFormat format) = 0;

  // The ad on screen, if any, and the player's taps on it.
  virtual std::optional<AdShowing> showing() const = 0;
  virtual void click() = 0;
  virtual void close() = 0;
};

}  // namespace quorvana
