/*
 * Builds a clip's sound as mono samples by adding short sine tones into one buffer. The clip's
 * name picks the pattern of tones; its frequency and length matter only to some patterns. The
 * first matching word wins, so the order of the tests decides a name that holds several.
 */
#include "platform/tones/ToneWaves.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/AudioSource.h"

namespace quorvana {
namespace {

constexpr float kTau = 6.2831853f;

bool has(const std::string& name, const char* word) { return name.find(word) != std::string::npos; }

}  // namespace

std::vector<float> renderToneWave(const AudioClip& clip, float rate) {
  auto tone = [&](std::vector<float>& wave, float start, float seconds, float hz, float volume) {
    const auto first = static_cast<std::size_t>(start * rate), n = static_cast<std::size_t>(seconds * rate);
    // Grows the buffer but never shortens it, and the new zeros leave silence between tones.
    if (wave.size() < first + n) wave.resize(first + n, 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
      const float t = static_cast<float>(i) / rate;
      // Rises to full over 5 ms, then falls linearly towards zero, so a tone neither starts nor
      // stops with a click.
      const float envelope = std::min(1.0f, t * 200.0f) * (1.0f - static_cast<float>(i) / static_cast<float>(n));
      // Adds rather than assigns, so overlapping tones mix.
      wave[first + i] += volume * envelope * std::sin(kTau * hz * t);
    }
  };
  std::vector<float> wave;
  const std::string& name = clip.name;
  if (has(name, "music")) {  // eight bars of a soft pentatonic tune, looped
    static const float notes[] = {392, 440, 523, 587, 523, 440, 392, 330, 294, 330, 392, 440, 392, 330, 294, 262};
    for (int i = 0; i < 16; ++i) tone(wave, 0.5f * static_cast<float>(i), 0.48f, notes[i], 0.05f);
    // Bass under the melody, mixed into the same 8 seconds; the two volumes together stay below
    // 0.085.
    for (int i = 0; i < 4; ++i) tone(wave, 2.0f * static_cast<float>(i), 1.9f, i % 2 ? 196.0f : 131.0f, 0.035f);
  } else if (has(name, "dice") || has(name, "roll")) {  // a rattle: short clicks of falling pitch
    for (int i = 0; i < 7; ++i) tone(wave, 0.06f * static_cast<float>(i), 0.035f, 900.0f - 70.0f * static_cast<float>(i), 0.25f);
  } else if (has(name, "killed") || has(name, "capture")) {
    // Falls through 440, 352, 293 and 251 Hz, each tone overlapping the next by 10 ms.
    for (int i = 0; i < 4; ++i) tone(wave, 0.08f * static_cast<float>(i), 0.09f, 440.0f / (1.0f + 0.25f * static_cast<float>(i)), 0.25f);
  } else if (has(name, "home")) {
    for (int i = 0; i < 3; ++i) tone(wave, 0.09f * static_cast<float>(i), 0.12f, 523.0f * std::pow(1.26f, static_cast<float>(i)), 0.22f);
  } else if (has(name, "win") || has(name, "finish")) {
    static const float fanfare[] = {523, 659, 784, 1047};
    for (int i = 0; i < 4; ++i) tone(wave, 0.15f * static_cast<float>(i), i == 3 ? 0.6f : 0.16f, fanfare[i], 0.22f);
  } else if (has(name, "turn")) {
    tone(wave, 0.0f, 0.12f, 660.0f, 0.22f);
    tone(wave, 0.13f, 0.16f, 880.0f, 0.22f);
  } else if (has(name, "tick") || has(name, "warning") || has(name, "timer")) {
    tone(wave, 0.0f, 0.03f, 1500.0f, 0.2f);
  } else if (has(name, "step")) {
    tone(wave, 0.0f, 0.05f, clip.frequency, 0.2f);
  } else {
    // Any other name gets one plain tone, cut to a second at most.
    tone(wave, 0.0f, static_cast<float>(std::min(clip.seconds, 1.0)), clip.frequency, 0.2f);
  }
  return wave;
}

}  // namespace quorvana
