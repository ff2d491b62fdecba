/*
 * Moves snapshot bytes to and from memory and file descriptors. The sources read at explicit
 * offsets and keep no position of their own, so a range can be read again in any order. A
 * descriptor sink that can seek writes straight through; one that cannot gathers everything in
 * memory, patches it there, and sends nothing until Flush.
 */
#include "SnapshotStream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ui {

namespace {

// A write may accept only part of the bytes, so the rest is offered again; on failure some of them
// may already be out.
bool WriteWhole(int fd, std::string_view bytes, std::string& reason)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            reason = std::strerror(errno);
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

bool TBytesOut::WriteAt(std::uint64_t at, std::string_view bytes, std::string& reason)
{
    // Testing `at` first keeps the subtraction from wrapping: with 10 bytes held, `at` 8 admits a
    // size of up to 2.
    if (at > Bytes.size() || bytes.size() > Bytes.size() - at) {
        reason = "a write past the end";
        return false;
    }
    Bytes.replace(static_cast<std::size_t>(at), bytes.size(), bytes);
    return true;
}

bool TBytesIn::ReadAt(std::uint64_t at, void* to, std::size_t size) const
{
    if (at > Bytes_.size() || size > Bytes_.size() - at) return false;
    if (size > 0) std::memcpy(to, Bytes_.data() + at, size);
    return true;
}

TFileIn::TFileIn(const std::string& path)
{
    Fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (Fd_ < 0 || ::fstat(Fd_, &st) != 0) {
        Error_ = errno;
        return;
    }
    Size_ = static_cast<std::uint64_t>(st.st_size);
}

TFileIn::~TFileIn()
{
    if (Fd_ >= 0) ::close(Fd_);
}

bool TFileIn::ReadAt(std::uint64_t at, void* to, std::size_t size) const
{
    auto* into = static_cast<char*>(to);
    while (size > 0) {
        const ssize_t n = ::pread(Fd_, into, size, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        // Zero means the file ended before `size` bytes came, which counts as failure although the
        // start of `to` may already be overwritten.
        if (n <= 0) return false;
        into += n;
        size -= static_cast<std::size_t>(n);
        at += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool TDescriptorOut::Write(std::string_view bytes, std::string& reason)
{
    if (!Seekable_) {
        Kept_.append(bytes);
        return true;
    }
    return WriteWhole(Fd_, bytes, reason);
}

bool TDescriptorOut::WriteAt(std::uint64_t at, std::string_view bytes, std::string& reason)
{
    if (!Seekable_) {
        Kept_.replace(static_cast<std::size_t>(at), bytes.size(), bytes);
        return true;
    }
    if (::pwrite(Fd_, bytes.data(), bytes.size(), static_cast<off_t>(at)) != static_cast<ssize_t>(bytes.size())) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

bool TDescriptorOut::Flush(std::string& reason)
{
    const bool ok = WriteWhole(Fd_, Kept_, reason);
    Kept_.clear();
    return ok;
}

} // namespace ui
