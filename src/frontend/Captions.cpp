/*
 * Turns the audio system's record of started sounds into captions. Start takes the current play
 * sequence as its baseline, so earlier sounds get no caption; Update reads what has played since,
 * matches clip names against the cues and keeps the results in shown_, oldest first, from which it
 * rebuilds the text and decides whether the box shows.
 */
#include "src/frontend/Captions.h"

#include <algorithm>

#include "engine/audio/AudioSystem.h"
#include "engine/reflect/Register.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "engine/ui/Text.h"
#include "src/frontend/PcSettings.h"

namespace nw {

NW_REGISTER_RECORD(CaptionCue) {
    t.Field("clip", &CaptionCue::clip);
    t.Field("caption", &CaptionCue::caption);
}

NW_REGISTER_COMPONENT(Captions, Component) {
    t.Field("captionText", &Captions::captionText);
    t.Field("captionBox", &Captions::captionBox);
    t.Field("cues", &Captions::cues);
    t.Field("holdTime", &Captions::holdTime);
}

void Captions::Start() {
    lastSequence_ = AudioSystem::LastPlaySequence();
    if (GameObject* box = captionBox.get()) box->SetActive(false);
}

void Captions::Update() {
    const double now = Time::realtimeSinceStartup();
    const bool on = PcPrefs::Subtitles.Get() == 1;
    for (const PlayRecord& r : AudioSystem::PlayedSince(lastSequence_)) {
        // Moves on even while subtitles are off, so switching them on does not bring up captions
        // for sounds already past.
        lastSequence_ = std::max(lastSequence_, r.sequence);
        if (!on) continue;
        for (const CaptionCue& cue : cues)
            if (cue.clip == r.clip) {
                // The same cue again only renews its time.
                auto same = std::find_if(shown_.begin(), shown_.end(), [&](const Shown& s) { return s.caption == cue.caption; });
                if (same != shown_.end()) shown_.erase(same);
                shown_.push_back({cue.caption, now + holdTime});
                // Entries are appended, so the front is the oldest: with A and B up, a new C
                // leaves B and C.
                if (shown_.size() > 2) shown_.erase(shown_.begin());
            }
    }
    if (!on) shown_.clear();
    shown_.erase(std::remove_if(shown_.begin(), shown_.end(), [now](const Shown& s) { return s.until <= now; }), shown_.end());
    std::string text;
    for (const Shown& s : shown_) text += (text.empty() ? "" : "\n") + s.caption;
    if (Text* t = captionText.get()) t->text = text;
    if (GameObject* box = captionBox.get())
        if (box->activeSelf() != !text.empty()) box->SetActive(!text.empty());
}

}  // namespace nw
