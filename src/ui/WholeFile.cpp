/*
 * Replaces a file in one step: the data goes into a temporary file in the target's folder, which
 * is renamed over the target only after every write and the close succeeded. On failure the
 * temporary file is removed.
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
    // The limit on hops ends a circle of links.
    for (int hops = 0; hops < 40 && std::filesystem::is_symlink(target, error); ++hops) {
        const std::filesystem::path next = std::filesystem::read_symlink(target, error);
        if (error) break;
        // A relative link counts from the folder holding the link: /a/link to b/f means /a/b/f.
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

bool WriteAll(int fd, std::string_view data)
{
    // write may take only part of the data, so the rest is offered again.
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The rename changes the folder, which needs its own flush. A failure here is not reported.
void SyncFolder(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

bool WriteWholeFile(const std::string& path, std::string_view data, bool durable, std::string& reason)
{
    const std::filesystem::path target = Target(path);
    const std::filesystem::path folder = target.parent_path();
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) {
        reason = std::strerror(EISDIR);
        return false;
    }
    std::string hidden = ".";
    hidden += target.filename().string();
    hidden += ".tmp-";
    hidden += std::to_string(::getpid());
    const std::filesystem::path temporary = folder / hidden;
    const mode_t mode = exists ? (old.st_mode & 07777) : 0666;
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    // fchmod is needed because the umask can strip bits from the mode given to open.
    bool ok = WriteAll(fd, data) && (!exists || ::fchmod(fd, mode) == 0) && (!durable || ::fsync(fd) == 0);
    // Saved now, since the calls below may overwrite errno.
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        reason = std::strerror(error);
        return false;
    }
    if (durable) SyncFolder(folder);
    return true;
}

} // namespace ui
