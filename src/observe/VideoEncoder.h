#pragma once
#include <string>
#include <sys/types.h>

namespace ui {

class SoftBitmap;

// H.264 video (yuv420p, MP4, 30 frames a second) written by the ffmpeg program from raw
// frames on its standard input. The encoding needs even sizes, so each frame gets one black
// column on the right when its width is odd.
class TVideoEncoder {
public:
    TVideoEncoder() = default;
    ~TVideoEncoder();
    TVideoEncoder(const TVideoEncoder&) = delete;
    TVideoEncoder& operator=(const TVideoEncoder&) = delete;

    // Starts ffmpeg for frames of width x height to `path`; false with `problem` when it
    // cannot be started.
    bool Start(const std::string& path, int width, int height, std::string& problem);
    // Hands one frame to the encoder; false with `problem` when it no longer takes frames.
    bool Frame(const SoftBitmap& picture, std::string& problem);
    // Ends the input and waits for the encoder to finish the file; false with `problem`
    // when it failed.
    bool Finish(std::string& problem);

private:
    std::string Path_;
    int Width_ = 0, Height_ = 0, Padded_ = 0;
    int Input_ = -1; // the encoder's standard input
    pid_t Encoder_ = -1;
};

} // namespace ui
