#include "Recordings.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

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

struct TRecordings::TRecording {
    enum class TKind { Stats, Frames, Video } Kind;
    std::uint64_t Every;
    std::string Path;
    std::FILE* File = nullptr; // the statistics file
    std::unique_ptr<TVideoEncoder> Video;

    TRecording(TKind kind, std::uint64_t every, std::string path) : Kind(kind), Every(every), Path(std::move(path)) {}
    TRecording(const TRecording&) = delete;
    TRecording& operator=(const TRecording&) = delete;

    ~TRecording()
    {
        if (File != nullptr) std::fclose(File);
    }
    // Writes one line and hands it to the system; false when that fails.
    bool WriteLine(const std::string& line)
    {
        errno = 0;
        return std::fputs(line.c_str(), File) >= 0 && std::fputc('\n', File) != EOF && std::fflush(File) == 0;
    }
};

TRecordings::TRecordings() = default;

TRecordings::~TRecordings()
{
    StopAll();
}

bool TRecordings::StartStats(std::uint64_t every, const std::string& path, std::string& problem)
{
    auto r = std::make_unique<TRecording>(TRecording::TKind::Stats, every, path);
    errno = 0;
    r->File = std::fopen(path.c_str(), "w");
    if (r->File == nullptr || !r->WriteLine(ObservablesCsvHeader())) {
        problem = "cannot write the statistics file " + Quote(path) + Reason(errno);
        return false;
    }
    Active_.push_back(std::move(r));
    return true;
}

bool TRecordings::StartFrames(std::uint64_t every, const std::string& folder, std::string& problem)
{
    std::error_code error;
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

bool TRecordings::AfterTick(TScriptWindow& window)
{
    const std::uint64_t tick = window.Ticks();
    bool ok = true;
    for (auto it = Active_.begin(); it != Active_.end();) {
        TRecording& r = **it;
        bool written = true;
        if (tick % r.Every == 0) {
            if (r.Kind == TRecording::TKind::Stats) {
                written = r.WriteLine(ObservablesCsvRow(Observer_.Observe(window.World(), tick)));
                if (!written) Failure_ = "cannot write the statistics file " + Quote(r.Path) + Reason(errno);
            } else if (r.Kind == TRecording::TKind::Video) {
                written = r.Video->Frame(window.PlateShown(), Failure_);
            } else {
                char name[32];
                std::snprintf(name, sizeof name, "frame-%08llu.png", static_cast<unsigned long long>(tick));
                const std::string path = (std::filesystem::path(r.Path) / name).string();
                written = WritePng(window.PlateShown(), path);
                if (!written) Failure_ = "cannot write the frame file " + Quote(path);
            }
        }
        if (written) {
            ++it;
        } else {
            ok = false;
            it = Active_.erase(it);
        }
    }
    // The scan of the next tick that a row measures counts the bonds as it makes the lists.
    std::uint64_t next = 0;
    for (const auto& r : Active_)
        if (r->Kind == TRecording::TKind::Stats) {
            const std::uint64_t due = (tick / r->Every + 1) * r->Every;
            if (next == 0 || due < next) next = due;
        }
    window.World().CensusTick = next;
    return ok;
}

void TRecordings::StopAll()
{
    for (const auto& r : Active_) {
        std::string problem;
        if (r->Video && !r->Video->Finish(problem)) Failure_ = problem;
        if (r->File == nullptr) continue;
        errno = 0;
        if (std::fclose(r->File) != 0) Failure_ = "cannot write the statistics file " + Quote(r->Path) + Reason(errno);
        r->File = nullptr;
    }
    Active_.clear();
}

std::string TRecordings::TakeFailure()
{
    std::string failure;
    failure.swap(Failure_);
    return failure;
}

} // namespace ui
