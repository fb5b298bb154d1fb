#pragma once
// Sound: clips are generated tones (no recorded assets), played by AudioSource components.
// Every play is written to the world's AudioJournal, which the headless driver leaves as a
// record for tests and the window driver turns into sound.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace quorvana {

struct AudioClip {
  std::string name;
  double seconds = 0.2;
  float frequency = 440.0f;  // Hz of the generated tone
  bool empty() const { return name.empty(); }
};

struct AudioJournal {
  struct Entry {
    double time;
    std::string object;
    std::string clip;
    bool loop;
  };
  std::vector<Entry> played;
  std::function<void(const AudioClip&, bool loop)> output;  // set by a driver that makes sound
  bool muted = false;
  // False: plays are not written to `played` (runs nobody reads, such as batches of matches).
  bool recording = true;
  std::size_t count(const std::string& clip) const;
};

class AudioSource : public Cloneable<AudioSource> {
 public:
  AudioClip clip;
  bool loop = false;
  bool playOnAwake = false;
  float volume = 1.0f;

  void Awake() override;
  void Play();
  void PlayOneShot(const AudioClip& oneShot);
  void Stop();
  bool isPlaying() const;

 private:
  void record(const AudioClip& played, bool looping);
  double endsAt_ = -1.0;
  bool looping_ = false;
};

}  // namespace quorvana
