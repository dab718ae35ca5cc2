// Stored preference latency: a durable SetInt (one fsynced commit) and an uncached GetInt.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "engine/io/Prefs.h"

namespace {

// Gives each benchmark its own store in a fresh temporary folder and deletes the folder
// afterwards, so runs share no data.
class ScratchStore {
public:
    ScratchStore() {
        std::string pattern = (std::filesystem::temp_directory_path() / "nw-bench-prefs-XXXXXX").string();
        // mkdtemp replaces the X's in place, which is why the pattern is a mutable string.
        if (::mkdtemp(pattern.data())) folder_ = pattern;
        store_.Open(folder_ / "prefs.db");
    }
    ~ScratchStore() {
        // Closed first, so the database is not open while its folder is deleted.
        store_.Close();
        // With an error code, a failed removal is ignored instead of throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    nw::PrefsStore& Store() { return store_; }

private:
    std::filesystem::path folder_;
    nw::PrefsStore store_;
};

void BM_PrefsSetInt(benchmark::State& state) {
    ScratchStore scratch;
    int i = 0;
    // The value changes each time, so no write repeats the stored one.
    for (auto _ : state) benchmark::DoNotOptimize(scratch.Store().SetInt("volume", ++i));
}
BENCHMARK(BM_PrefsSetInt)->Unit(benchmark::kMicrosecond);

void BM_PrefsGetInt(benchmark::State& state) {
    ScratchStore scratch;
    // Filling happens before timing; arguments 1 and 1000 leave 2 and 1001 keys, showing how
    // lookup scales with store size.
    for (int k = 0; k < state.range(0); ++k) scratch.Store().SetInt("key" + std::to_string(k), k);
    scratch.Store().SetInt("volume", 7);
    for (auto _ : state) benchmark::DoNotOptimize(scratch.Store().GetInt("volume"));
}
BENCHMARK(BM_PrefsGetInt)->Arg(1)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_PrefsGetMissing(benchmark::State& state) {
    ScratchStore scratch;
    for (auto _ : state) benchmark::DoNotOptimize(scratch.Store().GetFloat("absent", 1.0f));
}
BENCHMARK(BM_PrefsGetMissing)->Unit(benchmark::kMicrosecond);

}  // namespace
