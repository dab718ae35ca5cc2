#pragma once
// Handing work from a worker thread (or from a service outside any component) to the main
// thread of the engine that asked for it. The work runs at step 1 of that engine's next frame,
// in the order it was handed over; once that engine has gone it is dropped, never run
// elsewhere. Engines are told apart by a token, so a new engine at the old address is not
// mistaken for the one that asked.
#include <cstdint>
#include <functional>

namespace nw::MainThread {

// The token of the engine running on this thread now; 0 when none.
uint64_t CurrentToken();
// Runs `fn` on that engine's main thread; false (and `fn` dropped) when it has gone.
bool Post(uint64_t token, std::function<void()> fn);

}  // namespace nw::MainThread
