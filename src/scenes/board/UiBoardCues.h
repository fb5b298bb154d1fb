#pragma once
// The board's cues (board/BoardCues.h) done with the ui components of the standard board:
// taps through each object's Button, pictures through its Image.
namespace quorvana {

class World;

void installUiBoardCues(World& world);

}  // namespace quorvana
