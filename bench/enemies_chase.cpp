// The horde's cost per frame: 100 zombies from the game's zombie template chasing the player
// round a real baked hospital floor (6 x 6 rooms joined by doors). One frame of their own logic
// (targets, speeds, animator bools, voice) plus the navigation step. Target: 1 ms per frame.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/io/Paths.h"
#include "engine/io/Prefs.h"
#include "engine/nav/NavSystem.h"
#include "engine/scene/Assets.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneLoader.h"
#include "engine/time/Engine.h"
#include "src/enemies/AIPlayer.h"
#include "src/enemies/AIPlayerManager.h"
#include "src/game/GameManager.h"
#include "src/game/GamepalyManager.h"
#include "src/player/PlayerController.h"
#include "tests/engine/nav/NavLevels.h"

namespace {

constexpr int kRooms = 6;
constexpr float kRoom = 8.0f;

struct Horde {
    std::filesystem::path dir;
    nw::PrefsStore store;
    nw::Engine engine;
    nw::NavSystem* nav = engine.GetSystem<nw::NavSystem>();
    nw::GameObject* player = nullptr;
    std::vector<nw::AIPlayer*> zombies;

    explicit Horde(int count) {
        nw::Log::SetConsoleEnabled(false);
        dir = std::filesystem::temp_directory_path() / ("nw-bench-enemies-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        nw::SetDataFolderOverride(dir);
        store.Open(dir / "prefs.db");
        nw::Prefs::SetCurrent(&store);

        const nw::navtest::Geometry level = nw::navtest::Rooms(kRooms, kRooms, kRoom);
        nav->Bake(level.vertices, level.indices, "Bench Ward");

        // The hub, the gameplay manager, the player's body and the zombie group with a patrol
        // point in every room.
        nw::GameObject* hub = nw::GameObject::Create("GameManager");
        auto* gm = hub->AddComponent<nw::GameManager>();
        nw::GameObject* gpmObject = nw::GameObject::Create("GamePlayManager");
        auto* gpm = gpmObject->AddComponent<nw::GamepalyManager>();
        player = nw::GameObject::Create("Player");
        player->transform()->SetPosition(nw::navtest::RoomCentre(3, 3, kRoom));
        auto* pc = player->AddComponent<nw::PlayerController>();
        nw::GameObject* groupObject = nw::GameObject::Create("Zombies");
        auto* group = groupObject->AddComponent<nw::AIPlayerManager>();
        group->activePlayer = 0;
        for (int i = 0; i < kRooms; ++i)
            for (int j = 0; j < kRooms; ++j) {
                nw::GameObject* p = nw::GameObject::Create("Patrol");
                p->transform()->SetPosition(nw::navtest::RoomCentre(i, j, kRoom));
                group->aiTargets.emplace_back(p);
            }
        gm->gamePlay = nw::Ref<nw::GamepalyManager>(gpm);
        gm->playerController = nw::Ref<nw::PlayerController>(pc);
        gpm->player = nw::Ref<nw::PlayerController>(pc);
        gpm->aiPlayerManager = nw::Ref<nw::AIPlayerManager>(group);
        engine.Frame();

        // The game's own zombie, all of them patrolling with the whole ward in sight: every
        // one chases the player.
        std::string error;
        auto tmpl = nw::Assets::Load<nw::ObjectTemplate>("content/templates/zombie.json", &error);
        for (int i = 0; i < count && tmpl; ++i) {
            nw::GameObject* z = tmpl->Spawn();
            z->transform()->SetPosition(RandomSpot());
            auto* ai = z->GetComponent<nw::AIPlayer>();
            ai->playerDetectRange = 1000;
            zombies.push_back(ai);
        }
        engine.Frame();
    }
    ~Horde() {
        nw::Prefs::SetCurrent(nullptr);
        store.Close();
        nw::SetDataFolderOverride({});
        std::filesystem::remove_all(dir);
        nw::Log::SetConsoleEnabled(true);
    }

    static nw::Vector3 RandomSpot() {
        const nw::Vector3 c = nw::navtest::RoomCentre(nw::Random::Range(0, kRooms), nw::Random::Range(0, kRooms), kRoom);
        return {c.x + nw::Random::Range(-3.0f, 3.0f), 0, c.z + nw::Random::Range(-3.0f, 3.0f)};
    }
    // The player walks a 16 m wide loop round the middle of the ward.
    void MovePlayer(float t) {
        const float a = t * 0.25f;
        player->transform()->SetPosition({24.0f + 16.0f * std::cos(a), 0, 24.0f + 16.0f * std::sin(a)});
    }
};

// What the target is about: the zombies' Update and the navigation step, nothing else.
void BM_ZombiesChaseLogicAndNav(benchmark::State& state) {
    Horde horde(static_cast<int>(state.range(0)));
    float t = 0;
    for (auto _ : state) {
        t += 1.0f / 60.0f;
        horde.MovePlayer(t);
        for (nw::AIPlayer* z : horde.zombies) z->Update();
        horde.nav->Update();
    }
    int running = 0;
    for (nw::AIPlayer* z : horde.zombies) running += z->enemyState == nw::AnimState::Run;
    state.counters["zombies"] = static_cast<double>(horde.zombies.size());
    state.counters["agents"] = static_cast<double>(horde.nav->agentCount());
    state.counters["running"] = running;
}
BENCHMARK(BM_ZombiesChaseLogicAndNav)->Arg(100)->Unit(benchmark::kMicrosecond);

// For scale: the whole engine frame with the same horde (physics bodies, animators on their
// rigs, voices, everything else of the frame loop).
void BM_ZombiesChaseWholeFrame(benchmark::State& state) {
    Horde horde(static_cast<int>(state.range(0)));
    float t = 0;
    for (auto _ : state) {
        t += 1.0f / 60.0f;
        horde.MovePlayer(t);
        horde.engine.Frame();
    }
    state.counters["zombies"] = static_cast<double>(horde.zombies.size());
}
BENCHMARK(BM_ZombiesChaseWholeFrame)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
