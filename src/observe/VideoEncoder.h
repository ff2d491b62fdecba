#pragma once
#include <atomic>
#include <string>
#include <sys/types.h>
#include <thread>

#include "keep/WholeFile.h"

namespace facsSteer {
class SoftBitmap;
} // namespace facsSteer

namespace ui {

using facsSteer::SoftBitmap;

// H.264 video (yuv420p, 30 frames a second) encoded by the ffmpeg program from raw frames on
// its standard input. The encoding needs even sizes, so each frame gets one black column on the
// right when its width is odd. The MP4 is fragmented (a keyframe and a fragment every second)
// and comes back on ffmpeg's standard output, which this program writes to the file itself: a
// write that fails (a full disk) is seen with the system's reason, and the fragments written
// before it still play.
class TVideoEncoder {
public:
    TVideoEncoder() = default;
    ~TVideoEncoder();
    TVideoEncoder(const TVideoEncoder&) = delete;
    TVideoEncoder& operator=(const TVideoEncoder&) = delete;

    // Creates the file and starts ffmpeg for frames of width x height; false with `problem`
    // when either cannot be done.
    bool Start(const std::string& path, int width, int height, std::string& problem);
    // Hands one frame to the encoder; false with `problem` when it no longer takes frames or
    // the file could not be written.
    bool Frame(const SoftBitmap& picture, std::string& problem);
    // Ends the input, waits for the encoder to finish and the file to be written; false with
    // `problem` when any of it failed.
    bool Finish(std::string& problem);

private:
    // On a thread of its own: ffmpeg's output into the file, until ffmpeg closes it.
    void CopyOutput(int output);
    std::string WriteProblem() const;

    std::string Path_;
    int Width_ = 0, Height_ = 0, Padded_ = 0;
    int Input_ = -1; // the encoder's standard input
    pid_t Encoder_ = -1;
    TGrowingFile File_;
    std::thread Copier_;
    std::atomic<bool> WriteFailed_{false}; // the copier could not write; File_'s reason says why
};

} // namespace ui
