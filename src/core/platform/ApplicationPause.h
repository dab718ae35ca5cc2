#pragma once
// The application going to the background and coming back (a phone's home button, a desktop
// window losing focus or being minimised, a full-screen ad closing). Components hear it through
// their OnApplicationPause hook; code that is no component listens here.
#include <functional>

namespace nw {

class ApplicationPauseService {
public:
    using Listener = std::function<void(bool paused)>;

    virtual ~ApplicationPauseService() = default;

    virtual bool IsPaused() const = 0;
    // Listeners run on the main thread, in the order they were added: true on pause, false on
    // resume. The id removes it again.
    virtual int AddListener(Listener listener) = 0;
    virtual void RemoveListener(int id) = 0;
};

}  // namespace nw
