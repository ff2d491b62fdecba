#pragma once
#include <string>
#include <string_view>

namespace ui {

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

// `data` as the whole file at `path`, as above; false, with the system's reason ("No space
// left on device"), when it cannot be written.
bool WriteWholeFile(const std::string& path, std::string_view data, bool durable, std::string& reason);

// The file `from` copied whole to `to`, as above, flushed to the disk.
bool CopyWholeFile(const std::string& from, const std::string& to, std::string& reason);

} // namespace ui
