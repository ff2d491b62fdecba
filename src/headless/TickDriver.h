#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "facsSteer/TMovePlate.h"

namespace ui {

// A tick and what follows it, the same in every front end: an idle call ticks unless the world
// is paused, a step ticks regardless, and after each tick the followers run in the order they
// were added (a window's own recordings before a script's). A follower returning false ends
// the idle calls or steps under way.
class TTickDriver {
public:
    using TFollower = std::function<bool()>;

    // Adds a follower; the number returned removes it again.
    std::uint64_t Follow(TFollower follower);
    void Unfollow(std::uint64_t id);

    // One idle call of `world`, `done` as its idle handler leaves it. False when a follower
    // ended the calls under way.
    bool IdleCall(facsSteer::TMovePlate& world, bool& done);
    // One tick, paused or not; false as above.
    bool Step(facsSteer::TMovePlate& world);

private:
    bool Followed();

    struct TEntry {
        std::uint64_t Id;
        TFollower Run;
    };
    std::vector<TEntry> Followers_;
    std::uint64_t NextId_ = 1;
};

} // namespace ui
