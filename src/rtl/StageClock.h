#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <string_view>

namespace rtl {

// The stages of a tick, in the order it runs them.
enum class TTickStage : std::uint8_t {
    Select, // the agents on the grid, and the largest attachment distance
    Index, // agents sorted into the scan's cells
    Geometric, // distances, neighbour lists and nearest records (workers)
    Rules, // bonds, repulsion and every random draw, in list order
    BondStates, // each agent's bond state from its bonds
    Move, // velocities applied, edges wrapped, the mouse
    Field, // the cells' marks, the influence field and its picture
    BondLines, // the lines between bonded agents
    Discs, // the agents' discs
    Screen, // the back buffer onto the plate
    Count
};

constexpr std::array<std::string_view, static_cast<std::size_t>(TTickStage::Count)> kTickStageNames{
    "select", "index", "geometric", "rules", "bond states", "move", "field", "bond lines", "discs", "screen"};

// Where a tick's time goes, stage by stage, for a benchmark that asks; a world nobody measures
// reads no clock (On is false).
class TStageClock {
public:
    bool On = false;
    std::array<double, static_cast<std::size_t>(TTickStage::Count)> Seconds{};

    // Time from now on is counted for the next Mark.
    void Start()
    {
        if (On) Last_ = std::chrono::steady_clock::now();
    }
    // The time since the last Start or Mark goes to `stage`.
    void Mark(TTickStage stage)
    {
        if (!On) return;
        const auto now = std::chrono::steady_clock::now();
        Seconds[static_cast<std::size_t>(stage)] += std::chrono::duration<double>(now - Last_).count();
        Last_ = now;
    }

private:
    std::chrono::steady_clock::time_point Last_;
};

} // namespace rtl
