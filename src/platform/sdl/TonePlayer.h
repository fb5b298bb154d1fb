#pragma once
// The game's sounds as generated waves: each clip name gets a shape of its own (steps, the
// roll's rattle, a capture falling, home rising, the turn call, the warning tick, the win
// fanfare) and the background music loops a soft melody. With no audio device: one log line,
// then silence.
#include <SDL.h>

#include <string>
#include <vector>

namespace quorvana {

struct AudioClip;
class World;

class TonePlayer {
 public:
  TonePlayer(bool wanted, World& world);
  ~TonePlayer();
  TonePlayer(const TonePlayer&) = delete;
  TonePlayer& operator=(const TonePlayer&) = delete;

  bool open() const { return device_ != 0; }
  void play(const AudioClip& clip, bool loop);

 private:
  static void fill(void* self, Uint8* stream, int length);
  std::vector<float> render(const AudioClip& clip) const;

  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec spec_{};
  // Mixed on the audio thread under SDL's device lock.
  struct Voice {
    std::vector<float> wave;
    std::size_t at = 0;
    bool loop = false;
  };
  std::vector<Voice> voices_;
};

}  // namespace quorvana
