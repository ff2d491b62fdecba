#pragma once
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ui {

// Writes what a person does to the world as a headless script that replays it: each action
// as its command, and between them `idle N` for the ticks that ran. Lines are flushed as
// they are written, so a crash keeps everything up to the last action. Ticks cost nothing:
// their count is read from the world whenever an action comes.
class TActionRecorder {
public:
    TActionRecorder() = default;
    ~TActionRecorder();
    TActionRecorder(const TActionRecorder&) = delete;
    TActionRecorder& operator=(const TActionRecorder&) = delete;

    // Starts a script at `path` with a header comment naming `program` and the time, the
    // world at tick `ticks`; false, with `problem`, when the file cannot be written.
    bool Start(const std::string& path, const std::string& program, std::uint64_t ticks, std::string& problem);
    bool Recording() const { return File_ != nullptr; }
    const std::string& Path() const { return Path_; }

    // A count box's text changed: written before the next line of another kind.
    void Edit(std::string_view name, const std::string& text);
    // A line for an action at tick `ticks` ("click Button_Create", "slider NAME 40", ...).
    void Action(const std::string& line, std::uint64_t ticks);
    // The pointer moved over the plate; moves with nothing between are folded into one.
    void Move(std::int32_t x, std::int32_t y, std::uint64_t ticks);
    // One step from tick `ticks`.
    void Step(std::uint64_t ticks);
    // The world was replaced by the snapshot at `snapshot` (at tick `ticksAfter`): copied
    // beside the script and loaded from there. False, with `problem`, when it cannot be copied.
    bool Load(const std::string& snapshot, std::uint64_t ticksBefore, std::uint64_t ticksAfter, std::string& problem);
    // The world as at a fresh start.
    void Reset(std::uint64_t ticksBefore);
    // Writes what is pending and closes the script.
    void Stop(std::uint64_t ticks);

private:
    // Writes the pending move, the ticks since the last line and the changed texts.
    void Flush(std::uint64_t ticks);
    void Write(const std::string& line);

    std::FILE* File_ = nullptr;
    std::string Path_;
    std::uint64_t Written_ = 0; // the tick the script has reached
    std::optional<std::pair<std::int32_t, std::int32_t>> Move_;
    std::map<std::string, std::string, std::less<>> Edits_; // texts changed since the last line
    int Loads_ = 0;
    std::string Failure_;
};

} // namespace ui
