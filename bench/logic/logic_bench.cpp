#include "alloc_counter.h"

#include "FakeSurface.h"
#include "FakeTicks.h"
#include "FormSurface.h"
#include "GameState.h"
#include "score_code.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using tapspire::FormSurface;
using tapspire::GameState;
using tapspire::LabelId;
using tapspire::testing::FakeSurface;
using tapspire::testing::FakeTicks;

constexpr std::uint16_t kBackspace = 8;
constexpr std::uint16_t kEnter = 13;

// A surface that keeps the label texts in place and does nothing else, so that what a benchmark
// counts on it is the game's own work and not the test double's.
class SteadySurface final : public FormSurface {
public:
    void setLabelText(LabelId label, std::string_view text) override
    {
        texts_[static_cast<std::size_t>(label)].assign(text);
    }
    std::string labelText(LabelId label) const override { return texts_[static_cast<std::size_t>(label)]; }
    void setLabel3Visible(bool) override {}
    void setTimer1Enabled(bool) override {}
    void setCaption(std::string_view) override {}
    void beep() override {}
    void showResultMessage(std::string_view, std::string_view) override {}

private:
    std::array<std::string, 4> texts_;
};

void quiet(FakeSurface& surface)
{
    surface.setRecording(false);
}

void quiet(SteadySurface&) {}

template <class Surface>
struct Table {
    Surface surface;
    FakeTicks ticks;
    GameState game{surface, ticks};

    Table()
    {
        quiet(surface);
        game.Form_Load();
        game.mnuStart_Click();
    }

    void press(std::uint16_t code)
    {
        std::uint16_t key = code;
        game.Form_KeyPress(key);
        benchmark::DoNotOptimize(key);
    }
};

std::uint64_t allocations()
{
    return tapspire::bench::allocationCount();
}

// One key per iteration, a lower-case letter and Backspace in turn, on a line already holding
// state.range(0) letters.
template <class Surface>
void KeyLetterBackspace(benchmark::State& state)
{
    Table<Surface> table;
    for (std::int64_t i = 0; i < state.range(0); ++i)
        table.press('x');
    // Once, so that the typed line and the labels have reached the capacity the loop needs.
    table.press('q');
    table.press(kBackspace);

    const std::uint64_t before = allocations();
    bool letter = true;
    for (auto _ : state) {
        table.press(letter ? 'q' : kBackspace);
        letter = !letter;
    }
    const std::uint64_t made = allocations() - before;

    state.counters["allocs_per_key"] = benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations());
}

// One whole game per iteration: Start, then every prompt typed in lower case and Entered.
template <class Surface>
void WholeGame(benchmark::State& state)
{
    Table<Surface> table;
    std::vector<std::uint16_t> keys;
    for (const std::string& prompt : table.game.wordList()) {
        for (const char c : prompt)
            keys.push_back(c == ' ' ? std::uint16_t{' '} : static_cast<std::uint16_t>(c - 'A' + 'a'));
        keys.push_back(kEnter);
    }
    const auto keysPerGame = static_cast<double>(keys.size());

    const std::uint64_t before = allocations();
    for (auto _ : state) {
        table.game.mnuStart_Click();
        for (const std::uint16_t code : keys)
            table.press(code);
        benchmark::DoNotOptimize(table.game.totalScore());
    }
    const std::uint64_t made = allocations() - before;

    if (table.game.gameMode() != "not game")
        state.SkipWithError("the typed game did not finish");
    state.counters["keys_per_game"] = keysPerGame;
    state.counters["time_per_key"] =
        benchmark::Counter(keysPerGame, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_game"] = benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
    state.counters["allocs_per_key"] =
        benchmark::Counter(static_cast<double>(made) / keysPerGame, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(keys.size()));
}

void ScoreCode(benchmark::State& state)
{
    // Steps through the scores a game can reach (at most 500 points per prompt character).
    std::int32_t score = 0;
    const std::uint64_t before = allocations();
    for (auto _ : state) {
        benchmark::DoNotOptimize(tapspire::scoreCode(score));
        score = (score + 7919) % 160000;
    }
    const std::uint64_t made = allocations() - before;
    state.counters["allocs_per_call"] = benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
}

BENCHMARK_TEMPLATE(KeyLetterBackspace, FakeSurface)->ArgName("line")->Arg(0)->Arg(16);
BENCHMARK_TEMPLATE(KeyLetterBackspace, SteadySurface)->ArgName("line")->Arg(0)->Arg(16);
BENCHMARK_TEMPLATE(WholeGame, FakeSurface);
BENCHMARK_TEMPLATE(WholeGame, SteadySurface);
BENCHMARK(ScoreCode);

} // namespace
