#pragma once
// The size of the screen the interface is laid out for, in pixels. The window (or the offscreen
// renderer) sets it; otherwise it is the running engine's configured width and height, and
// 1920x1080 when no engine runs.
namespace nw::Screen {

int width();
int height();
// Set by the window when it opens or resizes; applies to the engine running now (a new engine
// starts again from its options). Zero or negative sizes clear it.
void SetSize(int width, int height);
void ClearSize();

}  // namespace nw::Screen
