/*
 * Ticks the world, then runs the followers, whose joint answer tells the caller whether to go on.
 */
#include "TickDriver.h"

namespace ui {

std::uint64_t TTickDriver::Follow(TFollower follower)
{
    Followers_.push_back({NextId_, std::move(follower)});
    return NextId_++;
}

void TTickDriver::Unfollow(std::uint64_t id)
{
    std::erase_if(Followers_, [id](const TEntry& e) { return e.Id == id; });
}

bool TTickDriver::IdleCall(facsSteer::TMovePlate& world, bool& done)
{
    // Taken before the handler runs, so the answer rests on the state the call began with.
    const bool ticks = world.Paused == 0;
    world.ApplicationEvents1Idle(done);
    return !ticks || Followed();
}

bool TTickDriver::Step(facsSteer::TMovePlate& world)
{
    world.Step();
    return Followed();
}

bool TTickDriver::Followed()
{
    // Every follower sees every tick, also after one has asked to stop.
    bool go = true;
    // Run() stands left of &&, so a false `go` cannot skip it.
    for (std::size_t k = 0; k < Followers_.size(); ++k) go = Followers_[k].Run() && go;
    return go;
}

} // namespace ui
