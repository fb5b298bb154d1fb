#pragma once
// Our own ad network: ads "load" on the next frame when the network has fill for the format,
// and a shown ad is an AdShowing the game can draw until the player closes it. A rewarded
// video pays (the `rewarded` event, once per showing) only when it is closed after running its
// full length of world time. Every showing is kept in shown() for tests and screenshots.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/AdNetwork.h"

namespace quorvana {

class World;

class StandInAdNetwork : public AdNetwork {
 public:
  StandInAdNetwork(World& world, std::string name);

  const std::string& name() const override { return name_; }
  void initialize(const std::string& appId, const std::string& signature) override;
  void setEvents(AdFormat format, AdEvents events) override;
  void load(AdFormat format, const std::string& placement) override;
  bool isLoaded(AdFormat format) const override;
  void show(AdFormat format, const std::string& location) override;
  void dispose(AdFormat format) override;
  std::optional<AdShowing> showing() const override { return showing_; }
  void click() override;
  void close() override;

  // Whether loads of the format succeed (default: yes), and the running time of its videos.
  void setFill(AdFormat format, bool fill) { state(format).fill = fill; }
  void setVideoSeconds(double seconds) { videoSeconds_ = seconds; }
  const std::vector<AdShowing>& shown() const { return shown_; }
  bool initializedOk() const { return initialized_; }

 private:
  struct FormatState {
    bool fill = true;
    bool loaded = false;
    std::string placement;
    AdEvents events;
  };
  FormatState& state(AdFormat format) { return formats_[format]; }
  // Runs `handler` of `format` at the next frame, if this network and the handler still exist.
  template <class Pick>
  void emit(AdFormat format, Pick pick);

  World& world_;
  std::string name_;
  std::map<AdFormat, FormatState> formats_;
  std::optional<AdShowing> showing_;
  std::vector<AdShowing> shown_;
  double videoSeconds_ = 15.0;
  bool initialized_ = false;
  int impressions_ = 0;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quorvana
