/*
 * Turns actions on a world into script lines that replay at the same ticks. An action first goes
 * through Flush, which writes the pending move, the ticks passed since the last line and the
 * changed texts, in that order; then its own line follows. Written_ is the clock they share: the
 * tick a replay has reached after those lines. Until Start has opened the file, the other calls do
 * nothing.
 */
#include "ActionRecorder.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "ScriptLines.h"
#include "keep/WholeFile.h"

namespace ui {

TActionRecorder::~TActionRecorder()
{
    // What is still pending is not written here, since the current tick is unknown; Stop must come
    // first to keep it.
    if (File_ != nullptr) std::fclose(File_);
}

bool TActionRecorder::Start(const std::string& path, const std::string& program, std::uint64_t ticks,
                            std::string& problem)
{
    if (File_ != nullptr) Stop(Written_);
    if (std::string reason; !WritableFilePath(path, reason)) {
        problem = "cannot write the recording '" + path + "': " + reason;
        return false;
    }
    File_ = std::fopen(path.c_str(), "w");
    if (File_ == nullptr) {
        problem = "cannot write the recording '" + path + "': " + std::strerror(errno);
        return false;
    }
    Path_ = path;
    Written_ = ticks;
    Move_.reset();
    Edits_.clear();
    Loads_ = 0;
    Failure_.clear();
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    char when[64];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S UTC", std::gmtime(&now));
    Write("# A MovePlate session, recorded by " + program + " on " + when +
          ". Replay it with moveplate-headless or moveplate --replay.");
    return Failure_.empty();
}

void TActionRecorder::Write(const std::string& line)
{
    if (File_ == nullptr) return;
    if (std::fputs(line.c_str(), File_) < 0 || std::fputc('\n', File_) == EOF || std::fflush(File_) != 0)
        if (Failure_.empty()) Failure_ = "cannot write the recording '" + Path_ + "': " + std::strerror(errno);
}

void TActionRecorder::Flush(std::uint64_t ticks)
{
    // The pending move was made at tick Written_, so it goes before the idle line. With Written_
    // at 100 and ticks at 130, "idle 30" follows it.
    if (Move_) {
        Write(lines::Move(Move_->first, Move_->second));
        Move_.reset();
    }
    if (ticks > Written_) Write(lines::Idle(ticks - Written_));
    Written_ = ticks;
    for (const auto& [name, text] : Edits_) Write(lines::Edit(name, text));
    Edits_.clear();
}

void TActionRecorder::Edit(std::string_view name, const std::string& text)
{
    if (File_ == nullptr) return;
    Edits_.insert_or_assign(std::string(name), text);
}

void TActionRecorder::Action(const std::string& line, std::uint64_t ticks)
{
    if (File_ == nullptr) return;
    Flush(ticks);
    Write(line);
}

void TActionRecorder::Move(std::int32_t x, std::int32_t y, std::uint64_t ticks)
{
    if (File_ == nullptr) return;
    // Only a move at the same tick, with no text changed since, may replace the pending one;
    // otherwise the order of events would be lost.
    if (!Move_ || ticks != Written_ || !Edits_.empty()) Flush(ticks);
    Move_ = {x, y};
}

void TActionRecorder::Step(std::uint64_t ticks)
{
    if (File_ == nullptr) return;
    Flush(ticks);
    Write(lines::Step(1));
    // The step line runs one tick itself, so the next idle line must not count it again.
    Written_ = ticks + 1;
}

bool TActionRecorder::Load(const std::string& snapshot, std::uint64_t ticksBefore, std::uint64_t ticksAfter,
                           std::string& problem)
{
    if (File_ == nullptr) return true;
    Flush(ticksBefore);
    const std::filesystem::path script(Path_);
    // The second load of a.txt is copied to a.txt.load-2.snap; the script names it without a
    // folder.
    const std::string name = script.filename().string() + ".load-" + std::to_string(++Loads_) + ".snap";
    std::string reason;
    if (!CopyWholeFile(snapshot, (script.parent_path() / name).string(), reason)) {
        problem = "cannot copy the snapshot beside the recording: " + reason;
        return false;
    }
    Write(lines::Load(name));
    Written_ = ticksAfter;
    return true;
}

void TActionRecorder::Reset(std::uint64_t ticksBefore)
{
    if (File_ == nullptr) return;
    Flush(ticksBefore);
    Write(lines::Reset());
    Written_ = 0;
}

void TActionRecorder::Stop(std::uint64_t ticks)
{
    if (File_ == nullptr) return;
    Flush(ticks);
    std::fclose(File_);
    File_ = nullptr;
}

} // namespace ui
