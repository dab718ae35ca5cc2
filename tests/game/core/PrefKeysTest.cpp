// The stored preference keys: names, types and the defaults a fresh install reads, and the
// presence-flag rule.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/io/Prefs.h"
#include "src/core/PrefKeys.h"

using namespace nw;

namespace {

// Checks the preference keys against an empty store kept in a temporary folder, opened anew for
// each fixture test. SetUp installs that store as the current one, so the key objects, which are
// handed no store, act on the same data the tests read and write directly through store_. TearDown
// takes the store out of use before closing it and deleting its folder, so the current pointer
// never names a closed store. The progress group test reads only constants and runs without the
// fixture.
class FreshStore : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("nw-prefkeys-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The seed in the folder name can repeat between runs, so a run that was cut short may
        // have left this folder behind. Its old values would make the absent-key checks fail.
        std::filesystem::remove_all(dir_);
        ASSERT_TRUE(store_.Open(dir_ / "prefs.db"));
        Prefs::SetCurrent(&store_);
    }
    void TearDown() override {
        Prefs::SetCurrent(nullptr);
        store_.Close();
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
    PrefsStore store_;
};

TEST_F(FreshStore, EveryKeyReadsItsDefaultAndIsAbsent) {
    struct IntCase { IntPref pref; const char* key; int fresh; };
    const std::vector<IntCase> ints = {
        {PrefKeys::Level_Complete, "Level_Complete", 0}, {PrefKeys::Selected_Weapon, "Selected_Weapon", 1},
        {PrefKeys::key_Picked, "key_Picked", 0},         {PrefKeys::ScrewDriver, "ScrewDriver", 0},
        {PrefKeys::Game_Tutorial, "Game_Tutorial", 0},   {PrefKeys::Player_Health, "Player_Health", 0},
        {PrefKeys::Haptic_Index, "Haptic_Index", 1},     {PrefKeys::Vibration, "Vibration", 1},
        {PrefKeys::RemoveAds, "RemoveAds", 0},           {PrefKeys::RateUsStatus, "RateUsStatus", 0},
        {PrefKeys::Sound, "Sound", 1},                   {PrefKeys::Music, "Music", 1},
    };
    for (const auto& c : ints) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.pref.key, c.key);
        // Absence and default are checked together: Sound reads 1 while the store holds nothing,
        // so the 1 comes from the key itself.
        EXPECT_FALSE(c.pref.Exists());
        EXPECT_EQ(c.pref.Get(), c.fresh);
    }
    struct FloatCase { FloatPref pref; const char* key; float fresh; };
    const std::vector<FloatCase> floats = {
        {PrefKeys::Aim_Value, "Aim_Value", 2.5f}, {PrefKeys::Sound_Vol, "Sound_Vol", 1.0f}, {PrefKeys::Music_Vol, "Music_Vol", 0.7f}};
    for (const auto& c : floats) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.pref.key, c.key);
        EXPECT_FALSE(c.pref.Exists());
        EXPECT_FLOAT_EQ(c.pref.Get(), c.fresh);
    }
    // Flags have no default to compare, because only the presence of the key carries meaning.
    for (const FlagPref& f : {PrefKeys::CarDrivingCom, PrefKeys::Torch_Picked, PrefKeys::AcceptPolicy}) {
        SCOPED_TRACE(std::string(f.key));
        EXPECT_FALSE(f.IsSet());
    }
    EXPECT_EQ(PrefKeys::CarDrivingCom.key, "CarDrivingCom");
    EXPECT_EQ(PrefKeys::Torch_Picked.key, "Torch_Picked");
    EXPECT_EQ(PrefKeys::AcceptPolicy.key, "AcceptPolicy");
    // Music volume has three separate defaults: Music_Vol itself reads 0.7, while these two
    // constants are 0.5 and 1.0. Merging them would change what one of the readers gets.
    EXPECT_FLOAT_EQ(PrefKeys::Music_VolPropertyDefault, 0.5f);
    EXPECT_FLOAT_EQ(PrefKeys::Music_VolSliderDefault, 1.0f);
    EXPECT_TRUE(store_.Keys().empty()) << "reading must never create a key";
}

TEST_F(FreshStore, PresenceFlagsCountAnyStoredValue) {
    PrefKeys::CarDrivingCom.Set();
    // The fallback of -1 tells a missing key apart from the 1 that Set stores.
    EXPECT_EQ(store_.GetInt("CarDrivingCom", -1), 1);
    store_.SetInt("Torch_Picked", 0);
    EXPECT_TRUE(PrefKeys::Torch_Picked.IsSet()) << "a stored 0 still counts as set";
    store_.SetFloat("AcceptPolicy", 0.0f);
    EXPECT_TRUE(PrefKeys::AcceptPolicy.IsSet()) << "a value of the other type still counts";
    PrefKeys::Torch_Picked.Delete();
    EXPECT_FALSE(PrefKeys::Torch_Picked.IsSet());
}

TEST_F(FreshStore, ValuesAreReadAgainOnEveryGet) {
    PrefKeys::Aim_Value.Set(4.0f);
    EXPECT_FLOAT_EQ(PrefKeys::Aim_Value.Get(), 4.0f);
    store_.SetFloat("Aim_Value", 1.25f);  // written behind the game's back
    EXPECT_FLOAT_EQ(PrefKeys::Aim_Value.Get(), 1.25f);
    PrefKeys::Selected_Weapon.Set(4);
    EXPECT_EQ(PrefKeys::Selected_Weapon.Get(), 4);
    // Deleting brings back the default of 1, neither 0 nor the 4 stored just before.
    PrefKeys::Selected_Weapon.Delete();
    EXPECT_EQ(PrefKeys::Selected_Weapon.Get(), 1);
}

TEST(PrefKeysProgress, GroupIsTheFourProgressKeysInDeletionOrder) {
    const std::vector<std::string_view> want = {"CarDrivingCom", "Torch_Picked", "Selected_Weapon", "Level_Complete"};
    // Vector equality compares length and order too, so a key added, dropped or moved in the group
    // fails here.
    EXPECT_EQ(std::vector<std::string_view>(PrefKeys::ProgressGroup.begin(), PrefKeys::ProgressGroup.end()), want);
}

}  // namespace
