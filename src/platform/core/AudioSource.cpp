/*
 * Models playback as an end time on the world's clock and reports each start to the AudioJournal,
 * whose output, if set, makes the sound.
 */
#include "platform/core/AudioSource.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace quorvana {

std::size_t AudioJournal::count(const std::string& clipName) const {
  return static_cast<std::size_t>(
      std::count_if(played.begin(), played.end(), [&](const Entry& e) { return e.clip == clipName; }));
}

void AudioSource::Awake() {
  if (playOnAwake) Play();
}

void AudioSource::Play() {
  if (clip.empty()) return;
  record(clip, loop);
  looping_ = loop;
  // A 0.2 s clip started at 3.0 counts as playing until 3.2; PlayOneShot leaves this end time
  // alone.
  endsAt_ = world().time() + clip.seconds;
}

void AudioSource::PlayOneShot(const AudioClip& oneShot) {
  if (oneShot.empty()) return;
  record(oneShot, false);
}

void AudioSource::Stop() {
  looping_ = false;
  endsAt_ = -1.0;
}

bool AudioSource::isPlaying() const { return looping_ || world().time() < endsAt_; }

void AudioSource::record(const AudioClip& played, bool looping) {
  auto& journal = world().single<AudioJournal>();
  // The two switches are independent: a muted play is still journaled.
  if (journal.recording) journal.played.push_back({world().time(), gameObject().name(), played.name, looping});
  if (journal.output && !journal.muted) journal.output(played, looping);
}

}  // namespace quorvana
