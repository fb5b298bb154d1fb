/*
 * Mixes rendered waves into a mono float stream on SDL's audio thread. play() renders a clip on
 * the caller's thread and adds it to voices_ under the device lock; fill() then advances the
 * voices and drops finished ones. While device_ is 0, play() does nothing.
 */
#include "platform/sdl/TonePlayer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/AudioSource.h"
#include "platform/core/World.h"
#include "platform/tones/ToneWaves.h"

namespace quorvana {

TonePlayer::TonePlayer(bool wanted, World& world) {
  if (!wanted) return;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    world.log().write(std::string("Sound off: no audio device (") + SDL_GetError() + ")");
    return;
  }
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = 1024;
  want.callback = &TonePlayer::fill;
  want.userdata = this;
  // With no format changes allowed, SDL converts for the hardware, so render() gets 44100 from
  // spec_ and fill() can count on mono floats.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &spec_, 0);
  if (device_ == 0) {
    world.log().write(std::string("Sound off: no audio device (") + SDL_GetError() + ")");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  SDL_PauseAudioDevice(device_, 0);
}

TonePlayer::~TonePlayer() {
  if (device_ == 0) return;
  // Closing ends the callback before voices_ is destroyed.
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void TonePlayer::fill(void* self, Uint8* stream, int length) {
  auto& player = *static_cast<TonePlayer*>(self);
  auto* out = reinterpret_cast<float*>(stream);
  const std::size_t count = static_cast<std::size_t>(length) / sizeof(float);
  std::fill(out, out + count, 0.0f);
  for (auto& voice : player.voices_) {
    // The empty check keeps a looping voice without samples from reading wave[0].
    for (std::size_t i = 0; i < count && !voice.wave.empty(); ++i) {
      if (voice.at >= voice.wave.size()) {
        if (!voice.loop) break;
        voice.at = 0;
      }
      out[i] += voice.wave[voice.at++];
    }
  }
  for (std::size_t i = 0; i < count; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
  std::erase_if(player.voices_, [](const Voice& v) { return !v.loop && v.at >= v.wave.size(); });
}

std::vector<float> TonePlayer::render(const AudioClip& clip) const { return renderToneWave(clip, static_cast<float>(spec_.freq)); }

void TonePlayer::play(const AudioClip& clip, bool loop) {
  if (device_ == 0) return;
  // Rendered before the lock, so the callback does not wait for it.
  Voice voice{render(clip), 0, loop};
  SDL_LockAudioDevice(device_);
  if (loop) std::erase_if(voices_, [](const Voice& v) { return v.loop; });  // one music at a time
  // With 16 voices playing, a new one is dropped.
  if (voices_.size() < 16) voices_.push_back(std::move(voice));
  SDL_UnlockAudioDevice(device_);
}

}  // namespace quorvana
