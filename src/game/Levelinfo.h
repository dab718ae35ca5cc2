#pragma once
// One level of the gameplay scene, on the level's root object: its start, its objective, the
// check that its mission is done, and the two scripted guide papers of the story.
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"
#include "src/enemies/AIPlayer.h"
#include "src/player/PickItem.h"

namespace nw {

// A label of the level's mission; nothing acts on it.
enum class MissionType : int32_t {
    None = 0,
    PickItem = 1,
    KillAi = 2,
};

class Levelinfo : public Component {
public:
    // The doctor's instructions: five quoted lines, an empty line between each two.
    static const std::string DrGuidePaperText;
    // The last note of the story.
    static const std::string GirlAdressText;

    MissionType missionType = MissionType::None;
    Ref<Transform> startPos;  // where the player stands when the level starts
    std::string levelObj;     // the objective shown when the level opens
    std::vector<Ref<PickItem>> pickItems;  // items that must all be picked up; may be empty
    std::vector<Ref<AIPlayer>> aiPlayers;  // zombies that must all be dead; may be empty

    // Activation opens the objective panel and stops game time until the player closes it.
    void OnEnable() override;

    void WinCheck_Generic();
    // The password-machine level: the mission check once the active loop machine is stopped.
    void LoopMachineCheck();
    void Pick_DrGuidePaper();
    void Pick_GirlAdress();
    void EndLevel_Game();
    // Reached by delayed calls by name from the two guide papers.
    void OffPaper();
    void GirlAdressPaperoff();

    // Every listed item picked and every listed zombie dead; an empty list counts as done.
    bool MissionDone() const;
};

}  // namespace nw
