/*
 * Keeps a list of running recordings and feeds them after each tick. The Start methods add an
 * entry once its file, folder or encoder could be opened; AfterTick writes to the entries that are
 * due and drops those that fail; StopAll completes and clears the rest. Problems found while
 * starting go straight to the caller, while later ones wait in Failure_ until TakeFailure collects
 * them.
 */
#include "Recordings.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "Clusters.h"
#include "Observables.h"
#include "PngFile.h"
#include "SoftBitmap.h"
#include "VideoEncoder.h"

namespace ui {

namespace {

std::string Quote(const std::string& s)
{
    return "'" + s + "'";
}

std::string Reason(int error)
{
    return error != 0 ? std::string(": ") + std::strerror(error) : std::string();
}

} // namespace

// One entry of Active_. File is set for the two table kinds and Video for the video kind; for
// frames both stay null and Path is the folder.
struct TRecordings::TRecording {
    enum class TKind { Stats, Clusters, Frames, Video } Kind;
    std::uint64_t Every;
    std::string Path;
    std::FILE* File = nullptr; // the statistics or cluster file
    long Whole = 0; // its length up to the end of the last whole row
    std::unique_ptr<TVideoEncoder> Video;

    TRecording(TKind kind, std::uint64_t every, std::string path) : Kind(kind), Every(every), Path(std::move(path)) {}
    TRecording(const TRecording&) = delete;
    TRecording& operator=(const TRecording&) = delete;

    ~TRecording()
    {
        if (File != nullptr) std::fclose(File);
    }
    // Writes whole lines and hands them to the system; false when that fails, with the file
    // cut back to its last whole row.
    bool WriteLines(const std::string& lines)
    {
        errno = 0;
        if (std::fputs(lines.c_str(), File) >= 0 && std::fflush(File) == 0) {
            Whole += static_cast<long>(lines.size());
            return true;
        }
        // The cleanup calls below can change errno, so the cause of the failed write is kept and
        // put back for the caller's Reason(errno).
        const int error = errno;
        // What the buffer still holds is dropped with the file's end.
        if (::ftruncate(fileno(File), Whole) == 0) std::fseek(File, Whole, SEEK_SET);
        errno = error;
        return false;
    }
    const char* What() const { return Kind == TKind::Stats ? "statistics" : "cluster"; }
};

TRecordings::TRecordings() = default;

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
    errno = 0;
    // Mode "w" empties an existing file. The header is written at once, so a file that takes no
    // data fails here, and r closes it on the way out without entering Active_.
    r->File = std::fopen(path.c_str(), "w");
    if (r->File == nullptr || !r->WriteLines((stats ? ObservablesCsvHeader() : ClustersCsvHeader()) + '\n')) {
        problem = "cannot write the " + std::string(r->What()) + " file " + Quote(path) + Reason(errno);
        return false;
    }
    Active_.push_back(std::move(r));
    return true;
}

bool TRecordings::StartFrames(std::uint64_t every, const std::string& folder, std::string& problem)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // A folder that exists already is accepted. The error_code overloads report failures through
    // error instead of throwing.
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

// Tries each recording even when an earlier one failed, and returns false if at least one was
// dropped. Every must not be 0, as it divides the tick number here and below.
bool TRecordings::AfterTick(TScriptWindow& window)
{
    const std::uint64_t tick = window.Ticks();
    bool ok = true;
    for (auto it = Active_.begin(); it != Active_.end();) {
        TRecording& r = **it;
        bool written = true;
        if (tick % r.Every == 0) {
            if (r.Kind == TRecording::TKind::Stats || r.Kind == TRecording::TKind::Clusters) {
                written = r.WriteLines(r.Kind == TRecording::TKind::Stats
                                           ? ObservablesCsvRow(Observer_.Observe(window.World(), tick)) + '\n'
                                           : ClustersCsvRows(FindClusters(*window.World().Agents), tick));
                if (!written)
                    Failure_ = "cannot write the " + std::string(r.What()) + " file " + Quote(r.Path) + Reason(errno);
            } else if (r.Kind == TRecording::TKind::Video) {
                written = r.Video->Frame(window.PlateShown(), Failure_);
            } else {
                char name[32];
                // Tick 120 becomes frame-00000120.png, so names sort by tick up to eight digits.
                // The longest 64-bit number has 20 digits, which makes 31 bytes with the final
                // zero.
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
            // Erasing destroys the entry, which closes its table file; the returned iterator
            // carries the loop on.
            it = Active_.erase(it);
        }
    }
    // The scan of the next tick that a row measures counts the bonds as it makes the lists.
    std::uint64_t next = 0;
    for (const auto& r : Active_)
        if (r->Kind == TRecording::TKind::Stats) {
            // The first multiple of Every after this tick: with Every 10, tick 25 gives 30 and
            // tick 30 gives 40. The smallest over all statistics recordings wins, and 0 means
            // there is none.
            const std::uint64_t due = (tick / r->Every + 1) * r->Every;
            if (next == 0 || due < next) next = due;
        }
    window.World().CensusTick = next;
    return ok;
}

// May be called again at no cost, since the list is empty afterwards. If several recordings fail
// to finish, the last message stays in Failure_.
void TRecordings::StopAll()
{
    for (const auto& r : Active_) {
        std::string problem;
        if (r->Video && !r->Video->Finish(problem)) Failure_ = problem;
        if (r->File == nullptr) continue;
        errno = 0;
        // Closing flushes what is left, so a late write error shows up here. The stream is gone
        // even on failure, hence the null below that keeps the destructor from closing it twice.
        if (std::fclose(r->File) != 0)
            Failure_ = "cannot write the " + std::string(r->What()) + " file " + Quote(r->Path) + Reason(errno);
        r->File = nullptr;
    }
    Active_.clear();
}

std::string TRecordings::TakeFailure()
{
    std::string failure;
    // The swap leaves Failure_ empty, so a message is handed out once.
    failure.swap(Failure_);
    return failure;
}

} // namespace ui
