#pragma once
// Subtitles for the sounds a player must not miss (a zombie's scream, a dog's bark, groans
// behind a door): while the "PC_Subtitles" setting is on, every such sound that starts puts its
// caption on screen for `holdTime` seconds of real time, the newest two at once. The cue table
// (clip name -> caption) is authored; sounds not in it are not captioned.
#include <string>
#include <vector>

#include "engine/reflect/Reflect.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace nw {

class GameObject;
class Text;

struct CaptionCue {
    NW_RECORD;
    std::string clip;     // the sound's clip name ("zombie_scream")
    std::string caption;  // "[A zombie screams]"
};

class Captions : public Component {
public:
    Ref<Text> captionText;
    Ref<GameObject> captionBox;  // shown while a caption is up
    std::vector<CaptionCue> cues;
    float holdTime = 2.5f;

    void Start() override;
    void Update() override;

private:
    struct Shown {
        std::string caption;
        double until = 0;
    };
    std::vector<Shown> shown_;
    uint64_t lastSequence_ = 0;
};

}  // namespace nw
