/*
 * Writes files in two ways: replaced whole, or grown by appending. A replacement runs Open,
 * WriteAll as often as needed, then Commit, whose rename is the moment readers of the path see the
 * new content; until then the descriptor marks a hidden file that still has to be removed. A
 * growing file is written in place instead and remembers the length of its last complete append,
 * to which a failed one is cut back. Both refuse paths that name something other than a regular
 * file.
 */
#include "WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace ui {

namespace {

// The file a write at `path` replaces: the final target of a chain of links.
std::filesystem::path Target(const std::filesystem::path& path)
{
    std::filesystem::path target = path;
    std::error_code error;
    // The limit of 40 hops ends a circle of links, which would otherwise be followed forever.
    for (int hops = 0; hops < 40 && std::filesystem::is_symlink(target, error); ++hops) {
        const std::filesystem::path next = std::filesystem::read_symlink(target, error);
        if (error) break;
        // A relative link counts from the folder that holds it: /a/b pointing to c/d gives /a/c/d.
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

void SyncFolder(const std::filesystem::path& folder)
{
    // A bare file name has an empty parent path, which stands for the current folder. Syncing the
    // folder is what makes the rename itself last through a crash.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

bool WritableFilePath(const std::string& path, std::string& reason)
{
    if (path.find('\0') != std::string::npos) {
        reason = "the path holds a NUL character";
        return false;
    }
    struct stat node {};
    // stat follows links, so a link is judged by what it leads to. A path that stat cannot reach
    // passes here, and the open that follows reports the reason.
    if (::stat(path.c_str(), &node) != 0 || S_ISREG(node.st_mode)) return true;
    reason = S_ISDIR(node.st_mode) ? std::strerror(EISDIR)
                                   : "it exists and is not a regular file (a device, a FIFO or a socket), "
                                     "which is never replaced; choose another path";
    return false;
}

TFileReplacement::~TFileReplacement()
{
    Abandon();
}

void TFileReplacement::Abandon()
{
    // Commit resets the descriptor, so the destructor does nothing after it, whether it succeeded
    // or not.
    if (Fd_ < 0) return;
    ::close(Fd_);
    ::unlink(Temporary_.c_str());
    Fd_ = -1;
}

bool TFileReplacement::Open(const std::string& path, std::string& reason)
{
    Abandon();
    if (!WritableFilePath(path, reason)) return false;
    const std::filesystem::path target = Target(path);
    struct stat old {};
    KeepMode_ = ::stat(target.c_str(), &old) == 0;
    // The mask drops the file type and keeps the permission and special bits: 0100640 becomes
    // 0640.
    Mode_ = KeepMode_ ? (old.st_mode & 07777) : 0666;
    std::string hidden = ".";
    hidden += target.filename().string();
    hidden += ".tmp-";
    hidden += std::to_string(::getpid());
    Target_ = target.string();
    // The hidden file shares the target's folder because rename cannot move a file across file
    // systems.
    Temporary_ = (target.parent_path() / hidden).string();
    Fd_ = ::open(Temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, Mode_);
    if (Fd_ < 0) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

bool TFileReplacement::WriteAll(std::string_view data, std::string& reason)
{
    while (!data.empty()) {
        const ssize_t written = ::write(Fd_, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            reason = std::strerror(errno);
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool TFileReplacement::Commit(bool durable, std::string& reason)
{
    // A new file's mode follows the umask; an existing one's is kept.
    bool ok = (!KeepMode_ || ::fchmod(Fd_, static_cast<mode_t>(Mode_)) == 0) && (!durable || ::fsync(Fd_) == 0);
    // errno is saved at once, since the close and unlink below may overwrite it; the first failure
    // is the one reported.
    int error = ok ? 0 : errno;
    // close can still report a write error that was delayed, so it has to succeed before the
    // rename.
    if (::close(Fd_) != 0 && ok) {
        ok = false;
        error = errno;
    }
    Fd_ = -1;
    if (ok && ::rename(Temporary_.c_str(), Target_.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(Temporary_.c_str());
        reason = std::strerror(error);
        return false;
    }
    if (durable) SyncFolder(std::filesystem::path(Target_).parent_path());
    return true;
}

TGrowingFile::~TGrowingFile()
{
    if (Fd_ >= 0) ::close(Fd_);
}

bool TGrowingFile::Failed()
{
    // Reads errno, so it must directly follow the failing call; the false it returns lets callers
    // pass it straight on.
    Reason_ = std::strerror(errno);
    return false;
}

bool TGrowingFile::Open(const std::string& path, bool keep, std::size_t kept)
{
    Created_.clear();
    if (!WritableFilePath(path, Reason_)) return false;
    // O_EXCL makes this open succeed only if it creates the file, which tells Discard whether the
    // file may be removed.
    Fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (Fd_ >= 0)
        Created_ = path;
    else if (errno == EEXIST)
        Fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | (keep ? 0 : O_TRUNC));
    if (Fd_ < 0 || (keep && (::ftruncate(Fd_, static_cast<off_t>(kept)) != 0 ||
                             ::lseek(Fd_, static_cast<off_t>(kept), SEEK_SET) < 0)))
        return Failed();
    Whole_ = kept;
    return true;
}

bool TGrowingFile::Append(std::string_view rows)
{
    std::string_view rest = rows;
    while (!rest.empty()) {
        const ssize_t n = ::write(Fd_, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            Failed();
            // Cut back to the last whole row; the write's reason is the one to tell.
            if (::ftruncate(Fd_, static_cast<off_t>(Whole_)) == 0) ::lseek(Fd_, static_cast<off_t>(Whole_), SEEK_SET);
            return false;
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    // The length advances only once all the rows are written: if 20 of 30 bytes reach a file of
    // 100, it is cut back to 100.
    Whole_ += rows.size();
    return true;
}

void TGrowingFile::Discard()
{
    if (Fd_ >= 0) ::close(Fd_);
    Fd_ = -1;
    if (!Created_.empty()) ::unlink(Created_.c_str());
    Created_.clear();
}

bool TGrowingFile::Close()
{
    // The descriptor is forgotten before closing, so a failed close is not tried again; closing a
    // file that is not open succeeds.
    const int fd = Fd_;
    Fd_ = -1;
    return fd < 0 || ::close(fd) == 0 || Failed();
}

bool WriteWholeFile(const std::string& path, std::string_view data, bool durable, std::string& reason)
{
    TFileReplacement file;
    return file.Open(path, reason) && file.WriteAll(data, reason) && file.Commit(durable, reason);
}

bool CopyWholeFile(const std::string& from, const std::string& to, std::string& reason)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        reason = std::strerror(errno);
        return false;
    }
    TFileReplacement file;
    bool ok = file.Open(to, reason);
    std::string buffer(1 << 20, '\0');
    while (ok) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            reason = std::strerror(errno);
            ok = false;
        }
        // The end of the input leaves `ok` true and leads to Commit; a read error has cleared it,
        // and the destructor then removes the hidden file.
        if (got <= 0) break;
        ok = file.WriteAll(std::string_view(buffer.data(), static_cast<std::size_t>(got)), reason);
    }
    ::close(in);
    return ok && file.Commit(true, reason);
}

} // namespace ui
