#pragma once
// Memory for routine frames: a computer turn starts several routines, each a coroutine frame
// on the heap. Freed frames are kept per size class on the thread that frees them and handed
// out again, so a match allocates a frame of each size only once.
#include <cstddef>

namespace quorvana::routine_frames {

void* take(std::size_t size);
void give(void* frame, std::size_t size) noexcept;

}  // namespace quorvana::routine_frames
