#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ui {

// Where a snapshot is written: a file (SaveSnapshot to a path), the bytes in memory, or any
// other stream. The body's size goes into the header once the body is written, so the sink
// writes in order and then writes those few bytes again at their place; a sink that cannot go
// back (a pipe) keeps the compressed bytes until the end.
class TSnapshotOut {
public:
    virtual ~TSnapshotOut() = default;
    // False, with the reason, when the bytes cannot be written.
    virtual bool Write(std::string_view bytes, std::string& reason) = 0;
    virtual bool WriteAt(std::uint64_t at, std::string_view bytes, std::string& reason) = 0;
};

// Where a snapshot is read from: bytes read at any place (the loader reads the body twice
// where its size alone could exhaust the memory).
class TSnapshotIn {
public:
    virtual ~TSnapshotIn() = default;
    virtual std::uint64_t Size() const = 0;
    // Exactly `size` bytes from `at`; false when they are not there or cannot be read.
    virtual bool ReadAt(std::uint64_t at, void* to, std::size_t size) const = 0;
};

// A snapshot in memory.
class TBytesOut final : public TSnapshotOut {
public:
    bool Write(std::string_view bytes, std::string&) override
    {
        Bytes.append(bytes);
        return true;
    }
    bool WriteAt(std::uint64_t at, std::string_view bytes, std::string& reason) override;
    std::string Bytes;
};

class TBytesIn final : public TSnapshotIn {
public:
    explicit TBytesIn(std::span<const unsigned char> bytes) : Bytes_(bytes) {}
    std::uint64_t Size() const override { return Bytes_.size(); }
    bool ReadAt(std::uint64_t at, void* to, std::size_t size) const override;

private:
    std::span<const unsigned char> Bytes_;
};

// A file open for reading; Size() is 0 and every read fails when it could not be opened.
class TFileIn final : public TSnapshotIn {
public:
    explicit TFileIn(const std::string& path);
    ~TFileIn() override;
    TFileIn(const TFileIn&) = delete;
    TFileIn& operator=(const TFileIn&) = delete;
    // 0 when open, else the errno of the failure.
    int Error() const { return Error_; }
    std::uint64_t Size() const override { return Size_; }
    bool ReadAt(std::uint64_t at, void* to, std::size_t size) const override;

private:
    int Fd_ = -1;
    int Error_ = 0;
    std::uint64_t Size_ = 0;
};

// An open file descriptor written in order (a file replaced whole, or a pipe: `seekable`
// false keeps the bytes until Flush).
class TDescriptorOut final : public TSnapshotOut {
public:
    TDescriptorOut(int fd, bool seekable) : Fd_(fd), Seekable_(seekable) {}
    bool Write(std::string_view bytes, std::string& reason) override;
    bool WriteAt(std::uint64_t at, std::string_view bytes, std::string& reason) override;
    // What a sink that cannot go back kept, written out.
    bool Flush(std::string& reason);

private:
    int Fd_;
    bool Seekable_;
    std::string Kept_;
};

} // namespace ui
