#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Observables.h"
#include "keep/WindowValues.h"

namespace ui {

// What a script records while its world runs: a row of observables, or the plate's picture,
// after every tick whose number is a multiple of a recording's period. Rows and frames are
// written as they are made, so whatever was written stays when a later one fails.
class TRecordings {
public:
    TRecordings();
    ~TRecordings();
    TRecordings(const TRecordings&) = delete;
    TRecordings& operator=(const TRecordings&) = delete;

    // Each starts a recording; false, with `problem` saying which file and why, when its
    // file or folder cannot be written.
    bool StartStats(std::uint64_t every, const std::string& path, std::string& problem);
    bool StartClusters(std::uint64_t every, const std::string& path, std::string& problem);
    bool StartFrames(std::uint64_t every, const std::string& folder, std::string& problem);
    bool StartVideo(std::uint64_t every, const std::string& path, int width, int height, std::string& problem);
    // The kinds a script records, as the record command names them: what each writes, and how
    // it starts for a window's world.
    struct TKind {
        std::string_view Name;
        std::string_view Writes;
        bool (*Start)(TRecordings& recordings, std::uint64_t every, const std::string& path, TWindowValues& window,
                      std::string& problem);
    };
    static std::span<const TKind> Kinds();
    // After a tick of `window`: writes what is due. False when something could not be
    // written (that recording ends; TakeFailure() says what).
    bool AfterTick(TWindowValues& window);
    // Ends every recording, its files complete and closed.
    void StopAll();
    bool Empty() const { return Active_.empty(); }

    // What could not be written since the last look, or empty.
    std::string TakeFailure();
    bool Failed() const { return !Failure_.empty(); }

private:
    struct TRecording;
    bool StartTable(bool stats, std::uint64_t every, const std::string& path, std::string& problem);
    std::vector<std::unique_ptr<TRecording>> Active_;
    TObserver Observer_;
    std::string Failure_;
};

} // namespace ui
