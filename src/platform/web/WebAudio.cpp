#include "platform/web/WebAudio.h"

#include <map>
#include <string>

#include "platform/core/AudioSource.h"
#include "platform/tones/ToneWaves.h"

extern "C" {
int quorvana_audio_has(int id);
void quorvana_audio_make(int id, const float* samples, int count, float sampleRate);
void quorvana_audio_play(int id, int loop);
}

namespace quorvana {
namespace {

constexpr float kSampleRate = 44100.0f;

}  // namespace

void playWebTone(const AudioClip& clip, bool loop) {
  // A clip is the same sound for the same name and tone (steps differ by their tone).
  static std::map<std::string, int> ids;
  const std::string key = clip.name + '\x1f' + std::to_string(clip.frequency) + '\x1f' + std::to_string(clip.seconds);
  auto [it, added] = ids.emplace(key, static_cast<int>(ids.size()) + 1);
  if (added || !quorvana_audio_has(it->second)) {
    const std::vector<float> wave = renderToneWave(clip, kSampleRate);
    if (wave.empty()) return;
    quorvana_audio_make(it->second, wave.data(), static_cast<int>(wave.size()), kSampleRate);
  }
  quorvana_audio_play(it->second, loop ? 1 : 0);
}

}  // namespace quorvana
