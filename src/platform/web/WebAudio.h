#pragma once
// The game's generated sounds through the page's WebAudio: each clip is rendered once into a
// buffer of the page; one looping clip (the music) at a time. The page starts its audio at the
// first tap, as browsers allow sound only after a gesture.
namespace quorvana {

struct AudioClip;

void playWebTone(const AudioClip& clip, bool loop);

}  // namespace quorvana
