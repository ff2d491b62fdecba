/*
 * Starts recordings of a running world, writes what is due after each tick and closes them at the
 * end. A start opens its output first and joins the list of active recordings only on success, so
 * a refused start leaves nothing behind in that list. After every tick the owner calls AfterTick,
 * which feeds each due recording and drops one whose write failed while the others go on. Start
 * errors go to the caller's string; later ones are kept in one shared message, where a newer
 * failure replaces an older one until TakeFailure collects it.
 */
#include "Recordings.h"

#include <array>
#include <filesystem>

#include "Clusters.h"
#include "Observables.h"
#include "VideoEncoder.h"
#include "facsSteer/SoftBitmap.h"
#include "keep/PngFile.h"
#include "keep/WholeFile.h"

namespace ui {

namespace {

std::string Quote(const std::string& s)
{
    return "'" + s + "'";
}

} // namespace

// One type serves every kind: the tables use File, a video uses Video, and frames need no more
// than Path as their folder. Every must be at least 1, since AfterTick divides by it.
struct TRecordings::TRecording {
    enum class TKind { Stats, Clusters, Frames, Video } Kind;
    std::uint64_t Every;
    std::string Path;
    TGrowingFile File; // the statistics or cluster file
    std::unique_ptr<TVideoEncoder> Video;

    TRecording(TKind kind, std::uint64_t every, std::string path) : Kind(kind), Every(every), Path(std::move(path)) {}
    // Tells just the two table kinds apart, so it is asked only of recordings that have an open or
    // failed File.
    const char* What() const { return Kind == TKind::Stats ? "statistics" : "cluster"; }
};

std::span<const TRecordings::TKind> TRecordings::Kinds()
{
    using R = TRecordings;
    using W = TWindowValues;
    // Static, because the returned span points into it after the call ends.
    static constexpr std::array<TKind, 4> kKinds{{
        {"stats", "a CSV row of the observables to the file PATH",
         [](R& r, std::uint64_t every, const std::string& path, W&, std::string& problem) {
             return r.StartStats(every, path, problem);
         }},
        {"clusters", "a CSV row a cluster to the file PATH",
         [](R& r, std::uint64_t every, const std::string& path, W&, std::string& problem) {
             return r.StartClusters(every, path, problem);
         }},
        {"frames", "the plate's picture as PATH/frame-NNNNNNNN.png",
         [](R& r, std::uint64_t every, const std::string& path, W&, std::string& problem) {
             return r.StartFrames(every, path, problem);
         }},
        {"video", "a frame of the H.264 video PATH (through ffmpeg)",
         [](R& r, std::uint64_t every, const std::string& path, W& window, std::string& problem) {
             // The encoder gets its picture size once, here at the start, from the plate as it
             // then is.
             const auto& plate = *window.KeptWorld().BackBuffer;
             return r.StartVideo(every, path, plate.Width(), plate.Height(), problem);
         }},
    }};
    return kKinds;
}

// Defined here, where TRecording is complete: the owning pointers in Active_ need the full type to
// destroy it.
TRecordings::TRecordings() = default;

// A failure met while closing here can no longer be collected. Whoever wants to hear of it calls
// StopAll and then TakeFailure first.
TRecordings::~TRecordings()
{
    StopAll();
}

bool TRecordings::StartStats(std::uint64_t every, const std::string& path, std::string& problem)
{
    return StartTable(true, every, path, problem);
}

bool TRecordings::StartClusters(std::uint64_t every, const std::string& path, std::string& problem)
{
    return StartTable(false, every, path, problem);
}

bool TRecordings::StartTable(bool stats, std::uint64_t every, const std::string& path, std::string& problem)
{
    auto r = std::make_unique<TRecording>(stats ? TRecording::TKind::Stats : TRecording::TKind::Clusters, every, path);
    // The header goes out at once, so the file has its column names even if no tick ever comes
    // due.
    if (!r->File.Open(path) || !r->File.Append((stats ? ObservablesCsvHeader() : ClustersCsvHeader()) + '\n')) {
        problem = "cannot write the " + std::string(r->What()) + " file " + Quote(path) + ": " + r->File.Reason();
        r->File.Discard(); // a file without even its header is no recording
        return false;
    }
    Active_.push_back(std::move(r));
    return true;
}

bool TRecordings::StartFrames(std::uint64_t every, const std::string& folder, std::string& problem)
{
    std::error_code error;
    // The system's file calls end a path at the first NUL, so a longer string would silently name
    // another folder.
    if (folder.find('\0') != std::string::npos) {
        problem = "cannot make the frame folder " + Quote(folder) + ": the path holds a NUL character";
        return false;
    }
    if (std::filesystem::exists(folder, error) && !std::filesystem::is_directory(folder, error)) {
        problem = "cannot make the frame folder " + Quote(folder) + ": it exists and is not a folder";
        return false;
    }
    // An existing folder is no error here, which is why the outcome is judged by the error code
    // and a fresh look at the folder, not by the returned bool.
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder, error)) {
        problem = "cannot make the frame folder " + Quote(folder) + (error ? ": " + error.message() : std::string());
        return false;
    }
    Active_.push_back(std::make_unique<TRecording>(TRecording::TKind::Frames, every, folder));
    return true;
}

bool TRecordings::StartVideo(std::uint64_t every, const std::string& path, int width, int height, std::string& problem)
{
    auto r = std::make_unique<TRecording>(TRecording::TKind::Video, every, path);
    r->Video = std::make_unique<TVideoEncoder>();
    if (!r->Video->Start(path, width, height, problem)) return false;
    Active_.push_back(std::move(r));
    return true;
}

bool TRecordings::AfterTick(TWindowValues& window)
{
    const std::uint64_t tick = window.KeptWorld().Ticks;
    bool ok = true;
    for (auto it = Active_.begin(); it != Active_.end();) {
        TRecording& r = **it;
        bool written = true;
        // With Every at 10, ticks 10, 20 and 30 are written and 25 is passed over.
        if (tick % r.Every == 0) {
            if (r.Kind == TRecording::TKind::Stats || r.Kind == TRecording::TKind::Clusters) {
                written = r.File.Append(r.Kind == TRecording::TKind::Stats
                                            ? ObservablesCsvRow(Observer_.Observe(window.KeptWorld(), tick)) + '\n'
                                            : ClustersCsvRows(FindClusters(*window.KeptWorld().Agents), tick));
                if (!written)
                    Failure_ =
                        "cannot write the " + std::string(r.What()) + " file " + Quote(r.Path) + ": " + r.File.Reason();
            } else if (r.Kind == TRecording::TKind::Video) {
                written = r.Video->Frame(window.PlateShown(), Failure_);
            } else {
                // Room for the longest name: 6 characters, up to 20 digits, 4 for the ending and
                // the closing NUL make 31. Tick 250 gives frame-00000250.png; from tick 100000000
                // on the number simply grows wider.
                char name[32];
                std::snprintf(name, sizeof name, "frame-%08llu.png", static_cast<unsigned long long>(tick));
                const std::string path = (std::filesystem::path(r.Path) / name).string();
                std::string reason;
                written = WritePng(window.PlateShown(), path, false, reason);
                if (!written) Failure_ = "cannot write the frame file " + Quote(path) + ": " + reason;
            }
        }
        if (written) {
            ++it;
        } else {
            ok = false;
            // The erase yields the following recording, so none is skipped in this tick.
            it = Active_.erase(it);
        }
    }
    // The scan of the next tick that a row measures counts the bonds as it makes the lists.
    std::uint64_t next = 0;
    for (const auto& r : Active_)
        if (r->Kind == TRecording::TKind::Stats) {
            // The first multiple of Every strictly after this tick: with Every 10, tick 25 gives
            // 30 and tick 30 gives 40. The earliest over all statistics recordings wins.
            const std::uint64_t due = (tick / r->Every + 1) * r->Every;
            if (next == 0 || due < next) next = due;
        }
    // Stays 0 when no statistics are recorded. Observe counts the bonds itself if it finds no
    // census, so this saves work and does not change the rows.
    window.KeptWorld().CensusTick = next;
    return ok;
}

// Goes on past a failure so that every recording gets its close. A second call finds the list
// empty and does nothing.
void TRecordings::StopAll()
{
    for (const auto& r : Active_) {
        std::string problem;
        if (r->Video && !r->Video->Finish(problem)) Failure_ = problem;
        if (r->File.IsOpen() && !r->File.Close())
            Failure_ =
                "cannot write the " + std::string(r->What()) + " file " + Quote(r->Path) + ": " + r->File.Reason();
    }
    Active_.clear();
}

// Hands the message over and leaves an empty one, so each failure is reported once.
std::string TRecordings::TakeFailure()
{
    std::string failure;
    failure.swap(Failure_);
    return failure;
}

} // namespace ui
