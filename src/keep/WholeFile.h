#pragma once
#include <string>
#include <string_view>

namespace ui {

// False, with the reason, when `path` is no place for a file this program writes: it holds a
// NUL, or names (through links) something that exists and is not a regular file (a device, a
// FIFO, a socket, a folder), which a write must never replace. A path that does not exist yet
// is fine.
bool WritableFilePath(const std::string& path, std::string& reason);

// A file written whole without ever leaving a damaged file at its path: it goes to a hidden
// file beside the path (".NAME.tmp-PID"), which is renamed over the path only when complete.
// A link at the path has its target replaced; an existing file keeps its mode. Dropped
// without Commit(), or when Commit() fails, the hidden file is removed and the old file stays
// as it was.
class TFileReplacement {
public:
    ~TFileReplacement();
    TFileReplacement() = default;
    TFileReplacement(const TFileReplacement&) = delete;
    TFileReplacement& operator=(const TFileReplacement&) = delete;

    // Creates the hidden file; false with the system's reason.
    bool Open(const std::string& path, std::string& reason);
    // The hidden file, open for writing.
    int Descriptor() const { return Fd_; }
    bool WriteAll(std::string_view data, std::string& reason);
    // Renames it over the path; `durable`: flushed to the disk before and after.
    bool Commit(bool durable, std::string& reason);

private:
    void Abandon();

    int Fd_ = -1;
    std::string Temporary_, Target_;
    unsigned Mode_ = 0;
    bool KeepMode_ = false;
};

// A file that grows by whole rows (a recording, a sweep's table): when a write fails, the file
// is cut back to its last whole row and the failure's reason kept.
class TGrowingFile {
public:
    ~TGrowingFile();
    TGrowingFile() = default;
    TGrowingFile(const TGrowingFile&) = delete;
    TGrowingFile& operator=(const TGrowingFile&) = delete;

    // Opens `path` anew, or keeps its first `kept` bytes; false with the reason.
    bool Open(const std::string& path, bool keep = false, std::size_t kept = 0);
    // Closes it and removes it again if Open created it (a recording that could not begin).
    void Discard();
    // Appends whole rows; false, with the file cut back, when they cannot all be written.
    bool Append(std::string_view rows);
    // Closes it; false with the reason when that fails.
    bool Close();
    bool IsOpen() const { return Fd_ >= 0; }
    const std::string& Reason() const { return Reason_; }

private:
    bool Failed();

    int Fd_ = -1;
    std::size_t Whole_ = 0;
    std::string Reason_;
    std::string Created_; // the path, when Open made the file
};

// `data` as the whole file at `path`, as above; false, with the system's reason ("No space
// left on device"), when it cannot be written.
bool WriteWholeFile(const std::string& path, std::string_view data, bool durable, std::string& reason);

// The file `from` copied whole to `to`, as above, flushed to the disk.
bool CopyWholeFile(const std::string& from, const std::string& to, std::string& reason);

} // namespace ui
