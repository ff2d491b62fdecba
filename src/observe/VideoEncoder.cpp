/*
 * Pipes raw frames through a child ffmpeg process and stores the MP4 stream that comes back. Start
 * opens the file, makes two pipes, spawns the encoder and starts a copier thread. The caller's
 * thread then feeds frames into one pipe while the copier drains the other into the file, so
 * neither side waits for ever on a full pipe. WriteFailed_ is how the copier tells the caller
 * about a failed write. Finish closes the input first, and the rest of the shutdown follows from
 * that.
 */
#include "VideoEncoder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "facsSteer/SoftBitmap.h"

extern char** environ;

namespace ui {

namespace {

std::string Quote(const std::string& s)
{
    return "'" + s + "'";
}

} // namespace

// A thread destroyed while joinable ends the program, so the copier is joined here. After an
// earlier Finish this returns at once, as Encoder_ is already -1.
TVideoEncoder::~TVideoEncoder()
{
    std::string ignored;
    Finish(ignored);
}

std::string TVideoEncoder::WriteProblem() const
{
    return "cannot write the video " + Quote(Path_) + ": " + File_.Reason();
}

bool TVideoEncoder::Start(const std::string& path, int width, int height, std::string& problem)
{
    Path_ = path;
    Width_ = width;
    Height_ = height;
    // Rounds up to even: 769 becomes 770, 456 stays 456.
    Padded_ = width + width % 2;
#ifdef __EMSCRIPTEN__
    // A web page starts no programs.
    problem = "cannot start the video encoder ffmpeg for " + Quote(path) + ": no programs run in a web page";
    return false;
#else
    if (!File_.Open(path)) {
        problem = WriteProblem();
        return false;
    }
    int in[2], out[2];
    // Close-on-exec keeps these ends out of other child programs; a stray copy of the input's
    // write end would keep ffmpeg from seeing the end of its input. When the second pipe fails,
    // the comma expression closes the first pair and yields true.
    if (pipe2(in, O_CLOEXEC) != 0 || (pipe2(out, O_CLOEXEC) != 0 && (close(in[0]), close(in[1]), true))) {
        problem = "cannot start the video encoder ffmpeg: " + std::string(std::strerror(errno));
        File_.Discard();
        return false;
    }
    const std::string size = std::to_string(Padded_) + "x" + std::to_string(height + height % 2);
    // The frames are rows of 0xFFRRGGBB, in memory B, G, R, A. -nostdin: no keys are read
    // from the standard input, which carries the frames.
    std::vector<std::string> args{
        "ffmpeg",   "-nostdin", "-loglevel", "error",   "-f",        "rawvideo",
        "-pix_fmt", "bgra",     "-s",        size,      "-r",        "30",
        "-i",       "pipe:0",   "-c:v",      "libx264", "-g",        "30",
        "-pix_fmt", "yuv420p",  "-f",        "mp4",     "-movflags", "frag_keyframe+empty_moov+default_base_moof",
        "pipe:1"};
    // These pointers lead into the strings of args, which must stay unchanged until the spawn; the
    // null ends the list.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicates at 0 and 1 lose the close-on-exec flag, so only they reach ffmpeg.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const int error = posix_spawnp(&Encoder_, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child holds its own copies. Were out[1] left open here, the copier would never read an
    // end of file and the join in Finish would hang.
    close(in[0]);
    close(out[1]);
    if (error != 0) {
        close(in[1]);
        close(out[0]);
        Encoder_ = -1;
        File_.Discard();
        problem = "cannot start the video encoder ffmpeg for " + Quote(path) + ": " + std::strerror(error);
        return false;
    }
    Input_ = in[1];
    Copier_ = std::thread([this, output = out[0]] { CopyOutput(output); });
    return true;
#endif
}

void TVideoEncoder::CopyOutput(int output)
{
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t got = read(output, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        // After a failed write the output is still read, so that the encoder never blocks.
        if (!WriteFailed_ && !File_.Append(std::string_view(buffer.data(), static_cast<std::size_t>(got))))
            WriteFailed_ = true;
    }
    close(output);
}

bool TVideoEncoder::Frame(const SoftBitmap& picture, std::string& problem)
{
    if (Input_ < 0) return false;
    if (WriteFailed_) {
        Finish(problem);
        return false;
    }
    const int rows = Height_ + Height_ % 2;
    std::vector<std::uint32_t> frame(static_cast<std::size_t>(Padded_) * static_cast<std::size_t>(rows), 0xFF000000u);
    // A smaller picture leaves the rest black, a larger one is cropped.
    for (int y = 0; y < std::min(Height_, picture.Height()); ++y)
        std::copy_n(picture.Row(y), std::min(Width_, picture.Width()),
                    frame.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(Padded_));
    const auto* bytes = reinterpret_cast<const char*>(frame.data());
    std::size_t left = frame.size() * sizeof(std::uint32_t);
    // A pipe may take part of a frame: 770 x 456 pixels are 1404480 bytes, written in as many
    // pieces as needed.
    while (left > 0) {
        const ssize_t written = write(Input_, bytes, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // Kept before Finish, whose own system calls may change errno.
            const std::string reason = std::strerror(errno);
            if (!Finish(problem) && WriteFailed_) return false; // the file's reason is the one to tell
            problem = "the video encoder for " + Quote(Path_) + " stopped taking frames: " + reason;
            return false;
        }
        bytes += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

bool TVideoEncoder::Finish(std::string& problem)
{
    if (Input_ >= 0) close(Input_);
    Input_ = -1;
    if (Encoder_ < 0) return true;
    // The copier ends once ffmpeg closes its output. It must be done before File_ is closed and
    // its reason read, since it appends to that file.
    if (Copier_.joinable()) Copier_.join();
    int status = 0;
    while (waitpid(Encoder_, &status, 0) < 0 && errno == EINTR) {
    }
    Encoder_ = -1;
    const bool closed = File_.Close();
    if (WriteFailed_ || !closed) {
        problem = WriteProblem();
        return false;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    problem = "the video encoder could not write " + Quote(Path_) + " (its message is above)";
    return false;
}

} // namespace ui
