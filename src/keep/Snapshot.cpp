#include "Snapshot.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <future>
#include <limits>
#include <malloc.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <sys/resource.h>
#include <type_traits>
#include <unistd.h>
#include <variant>
#include <vector>
#include <zlib.h>
#include <zstd.h>

#include "WholeFile.h"
#include "WindowValues.h"
#include "agenten/AgentFields.h"

namespace ui {

using facsSteer::SoftBitmap;

namespace {

constexpr char kMagic[] = "MovePlate snapshot\n"; // 19 bytes, written without the NUL
constexpr std::size_t kMagicSize = sizeof kMagic - 1;
constexpr std::uint32_t kVersion = 2; // 1: a gzip member; 2: blocks compressed apart
constexpr std::uint32_t kEndMark = 0x21444E45; // "END!"
// The name, the version and the size of the compressed body that follows: a file cut short
// or followed by more is known before its body is read.
constexpr std::size_t kHeaderSize = kMagicSize + sizeof(std::uint32_t) + sizeof(std::uint64_t);

// Limits of what the program can produce.
constexpr std::uint32_t kMaxNeighbors = facsSteer::kMaxAgents + 1; // two records and every other agent
constexpr std::uint32_t kMaxPartners = facsSteer::kMaxAgents - 1;
constexpr std::uint32_t kMaxLabelText = 64;

using K = facsSteer::TControlKind;
// The settings of versions 1 and 2, in the layout's order.
constexpr std::array<TStoredSetting, 19> kSettingsOfVersion2{{
    {"ScrollBar1", K::ScrollBar, 0, 200},
    {"CheckB_Zellen", K::CheckBox, 0, 0},
    {"ScrollBar_DistGelb", K::ScrollBar, 5, 120},
    {"ScrollBar_MinDist", K::ScrollBar, 1, 50},
    {"ScrollBar_DistBlau", K::ScrollBar, 5, 120},
    {"ScrollBar_DistRot", K::ScrollBar, 5, 200},
    {"CB_showRed", K::CheckBox, 0, 0},
    {"CB_showBlau", K::CheckBox, 0, 0},
    {"CB_showGelb", K::CheckBox, 0, 0},
    {"CB_Verbind", K::CheckBox, 0, 0},
    {"SB_BindGelb", K::ScrollBar, 1, 10},
    {"SB_BindBlau", K::ScrollBar, 1, 10},
    {"SB_BindRot", K::ScrollBar, 1, 10},
    {"SB_RepelDistGelb", K::ScrollBar, 1, 30},
    {"SB_RepelDistBlau", K::ScrollBar, 1, 30},
    {"SB_RepelDistRot", K::ScrollBar, 1, 30},
    {"Edi_NrRed", K::Edit, 0, 0},
    {"Edi_NrBlau", K::Edit, 0, 0},
    {"Edi_NrGelb", K::Edit, 0, 0},
}};

// A failure while reading: what is wrong with the file.
struct TBad : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// The person stopped the reading.
struct TCancelled {};

std::string Quote(const std::string& s)
{
    return "'" + s + "'";
}

// Fresh memory of a long list made present in one call: the largest worlds fill gigabytes of
// lists, and a fault a page costs more than the decoding (most of all in virtual machines).
// Where the kernel cannot, the pages fault in one by one as before.
void Prefault([[maybe_unused]] void* data, [[maybe_unused]] std::size_t bytes)
{
#ifndef __EMSCRIPTEN__ // WebAssembly's memory is one array, with no pages to ask for
    constexpr std::uintptr_t kPage = 4096, kHuge = 2 << 20;
    if (bytes < 4 * kPage) return;
    const auto from = (reinterpret_cast<std::uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kPage - 1);
    if (to <= from) return;
    // The heap beyond this list, up to its end, in whole 2 MiB pages once first touched: the
    // faults of gigabytes of lists in 4 KiB pages cost as much as decoding them, and the lists
    // that follow are placed there as the heap grows. The mark is a hint about backing only:
    // memory already in use keeps its pages and contents.
    const auto heapEnd = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    const auto ahead = (reinterpret_cast<std::uintptr_t>(data) + bytes + kHuge - 1) & ~(kHuge - 1);
    if (ahead < heapEnd && heapEnd - ahead >= kHuge)
        ::madvise(reinterpret_cast<void*>(ahead), (heapEnd - ahead) & ~(kHuge - 1), MADV_HUGEPAGE);
    ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#endif
}

// While lists are read, the heap grows in large steps, so that the part of it beyond the last
// list stays untouched until Prefault has marked it for 2 MiB pages.
class THeapInLargeSteps {
public:
#ifndef __EMSCRIPTEN__
    THeapInLargeSteps()
    {
        ::mallopt(M_TOP_PAD, 64 << 20);
    }
    ~THeapInLargeSteps()
    {
        ::mallopt(M_TOP_PAD, 128 << 10);
    } // the allocator's own default
#else
    THeapInLargeSteps() {}
    ~THeapInLargeSteps() {}
#endif
    THeapInLargeSteps(const THeapInLargeSteps&) = delete;
    THeapInLargeSteps& operator=(const THeapInLargeSteps&) = delete;
};

// Version 2's body: blocks of the serialised world, each compressed on its own so that the
// cores compress and decompress them side by side; each as its raw size (32 bits), its
// compressed size (32 bits) and the compressed bytes; a block of raw size 0 ends the body.
constexpr std::size_t kBlock = 4 << 20;
constexpr int kLevel = 3;
constexpr std::size_t kAhead = 4; // blocks in flight
// A web page has one thread: there the blocks are compressed and decompressed in turn.
#ifdef __EMSCRIPTEN__
constexpr std::launch kBlockLaunch = std::launch::deferred;
#else
constexpr std::launch kBlockLaunch = std::launch::async;
#endif

// Compresses blocks on worker threads and writes them to the file in order.
class TBlockSink {
public:
    explicit TBlockSink(TSnapshotOut& out) : Out_(out) {}
    ~TBlockSink()
    {
        for (auto& f : Pending_) f.wait();
    }
    TBlockSink(const TBlockSink&) = delete;
    TBlockSink& operator=(const TBlockSink&) = delete;

    void Add(std::vector<char> raw)
    {
        Pending_.push_back(std::async(kBlockLaunch, [raw = std::move(raw)] { return Compress(raw); }));
        if (Pending_.size() >= kAhead) WriteFirst();
    }
    // Writes what is pending and the end block; false with the reason of the first failure.
    bool Finish(std::string& reason)
    {
        while (!Pending_.empty()) WriteFirst();
        Write(std::string(8, '\0'));
        reason = Reason_;
        return Reason_.empty();
    }
    std::uint64_t Written() const { return Written_; }

private:
    static std::string Compress(const std::vector<char>& raw)
    {
        std::string frame(8 + ZSTD_compressBound(raw.size()), '\0');
        const std::size_t size = ZSTD_compress(frame.data() + 8, frame.size() - 8, raw.data(), raw.size(), kLevel);
        if (ZSTD_isError(size)) return {};
        const auto rawSize = static_cast<std::uint32_t>(raw.size()), packed = static_cast<std::uint32_t>(size);
        std::memcpy(frame.data(), &rawSize, 4);
        std::memcpy(frame.data() + 4, &packed, 4);
        frame.resize(8 + size);
        return frame;
    }
    void WriteFirst()
    {
        std::string frame = Pending_.front().get();
        Pending_.pop_front();
        if (frame.empty() && Reason_.empty()) Reason_ = "the compressor failed";
        Write(frame);
    }
    void Write(std::string_view data)
    {
        if (!Reason_.empty() || !Out_.Write(data, Reason_)) return;
        Written_ += data.size();
    }

    TSnapshotOut& Out_;
    std::deque<std::future<std::string>> Pending_;
    std::string Reason_;
    std::uint64_t Written_ = 0;
};

// The serialised body, gathered into blocks.
class TWriter {
public:
    explicit TWriter(TBlockSink& sink) : Sink_(sink) { Buffer_.reserve(kBlock); }
    template <class T> void Put(T v)
    {
        char bytes[sizeof(T)];
        std::memcpy(bytes, &v, sizeof(T)); // little-endian, as on every machine the program builds for
        Bytes(bytes, sizeof(T));
    }
    void Text(const std::string& s)
    {
        Put<std::uint32_t>(static_cast<std::uint32_t>(s.size()));
        Bytes(s.data(), s.size());
    }
    // Indices as differences from the one before, zigzag varints: lists in index order are
    // small. Written straight into the block, a run of at most 10 bytes an entry.
    void Indices(const std::vector<std::int32_t>& list)
    {
        Put<std::uint32_t>(static_cast<std::uint32_t>(list.size()));
        std::int64_t last = 0;
        for (std::size_t from = 0; from < list.size();) {
            if (Buffer_.size() + 10 > kBlock) Flush();
            // As many entries as surely fit, through a pointer: one size check a run, not one
            // a byte.
            const std::size_t at = Buffer_.size();
            const std::size_t run = std::min(list.size() - from, (kBlock - at) / 10);
            Buffer_.resize(at + 10 * run);
            char* const start = Buffer_.data() + at;
            char* out = start;
            for (const std::size_t end = from + run; from < end; ++from) {
                const std::int32_t i = list[from];
                const std::int64_t d = i - last;
                auto v = static_cast<std::uint64_t>((d << 1) ^ (d >> 63));
                while (v >= 0x80) {
                    *out++ = static_cast<char>(v | 0x80);
                    v >>= 7;
                }
                *out++ = static_cast<char>(v);
                last = i;
            }
            Buffer_.resize(at + static_cast<std::size_t>(out - start));
        }
    }
    void Bytes(const char* data, std::size_t size)
    {
        while (size > 0) {
            const std::size_t take = std::min(size, kBlock - Buffer_.size());
            Buffer_.insert(Buffer_.end(), data, data + take);
            data += take;
            size -= take;
            if (Buffer_.size() == kBlock) Flush();
        }
    }
    void Flush()
    {
        if (Buffer_.empty()) return;
        Sink_.Add(std::move(Buffer_));
        Buffer_ = {};
        Buffer_.reserve(kBlock);
    }

private:
    TBlockSink& Sink_;
    std::vector<char> Buffer_;
};

// Where the reader takes the body from: version 1's gzip member, or version 2's blocks.
class TSource {
public:
    virtual ~TSource() = default;
    // The next piece of the body, not empty; false at its end.
    virtual bool Next(std::vector<char>& into) = 0;
    // Nothing may follow: the compressed data must check out to its end.
    virtual void ExpectEnd() = 0;
    // Compressed bytes read so far.
    virtual std::uint64_t Consumed() const = 0;
};

// The compressed body, read through a buffer; every shortfall is a damaged file.
// The memory a load may fill with what the file declares: half of what the system has
// available and of what the process's address-space limit leaves, so that the rest of the
// world, and measuring it, still fit.
std::uint64_t MemoryRoom()
{
    std::uint64_t room = std::numeric_limits<std::uint64_t>::max();
    if (std::FILE* meminfo = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        unsigned long long kib = 0;
        while (std::fgets(line, sizeof line, meminfo) != nullptr)
            if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) room = std::uint64_t{kib} << 10;
        std::fclose(meminfo);
    }
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        std::uint64_t used = 0;
        if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
            unsigned long long pages = 0;
            if (std::fscanf(statm, "%llu", &pages) == 1)
                used = std::uint64_t{pages} * static_cast<std::uint64_t>(::getpagesize());
            std::fclose(statm);
        }
        room = std::min<std::uint64_t>(room, limit.rlim_cur > used ? limit.rlim_cur - used : 0);
    }
    return room / 2;
}

class TReader {
public:
    // `countOnly`: lists and texts are read and counted against the memory, not kept.
    TReader(TSource& source, const TProgress& progress, std::uint64_t total, bool countOnly = false)
        : Source_(source), Progress_(progress), Total_(total), Room_(MemoryRoom()), CountOnly_(countOnly)
    {
    }
    // Takes `bytes` of the memory this load may fill, before they are allocated: a small file
    // can declare lists far larger than the process can hold, and is refused instead.
    void Spend(std::uint64_t bytes, const std::string& what)
    {
        if (bytes <= Room_) {
            Room_ -= bytes;
            Spent_ += bytes;
            return;
        }
        throw TBad(what + " would pass the memory this process has for a world (" + std::to_string(Spent_ >> 20) +
                   " MiB declared before it, at most " + std::to_string((Spent_ + Room_) >> 20) + " MiB)");
    }
    template <class T> T Get()
    {
        char bytes[sizeof(T)];
        Bytes(bytes, sizeof(T));
        T v;
        std::memcpy(&v, bytes, sizeof(T));
        return v;
    }
    std::uint64_t Varint()
    {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const auto b = Get<std::uint8_t>();
            v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0) return v;
        }
        throw TBad("a number runs on too long");
    }
    std::string Text(std::uint32_t most, const char* what)
    {
        const auto size = Get<std::uint32_t>();
        if (size > most) throw TBad(std::string(what) + " is longer than the program makes it");
        Spend(size, std::string(what) + " of " + std::to_string(size) + " bytes");
        std::string s;
        if (CountOnly_ && size > 4096) { // a long count text is counted, not kept
            for (std::uint32_t k = 0; k < size; ++k) Get<char>();
            return s;
        }
        for (std::uint32_t k = 0; k < size; ++k) s += Get<char>(); // grows only with what was read
        return s;
    }
    // The index list named `name` ("Pairs"), of at most `most` entries.
    std::vector<std::int32_t> Indices(std::uint32_t most, std::string_view name)
    {
        const auto size = Get<std::uint32_t>();
        if (size > most)
            throw TBad("a " + std::string(name) + " list of " + std::to_string(size) +
                       " entries, more than one scan writes (" + std::to_string(most) + ")");
        Spend(std::uint64_t{size} * sizeof(std::int32_t) + sizeof(std::vector<std::int32_t>),
              "a " + std::string(name) + " list of " + std::to_string(size) + " entries");
        std::vector<std::int32_t> list;
        if (CountOnly_) {
            SkipEntries(size);
            return list;
        }
        list.reserve(size);
        Prefault(list.data(), size * sizeof(std::int32_t));
        // Unsigned, so that hostile differences wrap instead of overflowing; an index outside
        // 0 .. 39999 (a negative one wraps far above) is refused.
        std::uint64_t last = 0;
        bool bad = false;
        // Appended, not zeroed first: the first write to fresh memory is what costs.
        const auto add = [&](std::uint64_t z) {
            last += (z >> 1) ^ (0 - (z & 1));
            bad |= last >= static_cast<std::uint64_t>(facsSteer::kMaxAgents);
            list.push_back(static_cast<std::int32_t>(last));
        };
        while (list.size() < size) {
            // Straight from the buffer while a whole entry (at most 10 bytes) surely lies in
            // it; entry by entry through Varint() near its end.
            const auto* const begin = reinterpret_cast<const std::uint8_t*>(Buffer_.data());
            const auto* at = begin + Next_;
            if (Buffer_.size() >= 10) {
                const auto* const safe = begin + (Buffer_.size() - 10);
                while (list.size() < size && at <= safe) {
                    std::uint64_t z = *at++;
                    if (z >= 0x80) { // most differences of a list in index order take one byte
                        z &= 0x7F;
                        for (int shift = 7;; shift += 7) {
                            if (shift > 63) throw TBad("a number runs on too long");
                            const std::uint8_t b = *at++;
                            z |= static_cast<std::uint64_t>(b & 0x7F) << shift;
                            if (b < 0x80) break;
                        }
                    }
                    add(z);
                }
                Next_ = static_cast<std::size_t>(at - begin);
            }
            if (bad) break;
            if (list.size() < size) add(Varint());
        }
        if (bad) throw TBad("a " + std::string(name) + " list names an agent index no world can have");
        return list;
    }
    void Bytes(char* to, std::size_t size)
    {
        while (size > 0) {
            if (Next_ == Buffer_.size()) Fill();
            const std::size_t take = std::min(size, Buffer_.size() - Next_);
            std::memcpy(to, Buffer_.data() + Next_, take);
            Next_ += take;
            to += take;
            size -= take;
        }
    }
    // Passes over `count` varints, seen only by their last bytes (below 0x80); the pass that
    // keeps the list checks each of them.
    void SkipEntries(std::uint64_t count)
    {
        while (count > 0) {
            if (Next_ == Buffer_.size()) Fill();
            const auto* at = reinterpret_cast<const std::uint8_t*>(Buffer_.data()) + Next_;
            const std::size_t span = static_cast<std::size_t>(std::min<std::uint64_t>(Buffer_.size() - Next_, count));
            std::size_t ends = 0;
            for (std::size_t k = 0; k < span; ++k) ends += at[k] < 0x80;
            if (ends < count) { // the whole span lies within the entries
                count -= ends;
                Next_ += span;
                continue;
            }
            std::size_t k = 0; // exactly `count` ends within the span: up to the last of them
            for (; count > 0; ++k) count -= at[k] < 0x80;
            Next_ += k;
        }
    }
    // Nothing may follow the end mark, and the compressed stream must check out to its end.
    void ExpectEnd()
    {
        if (Next_ < Buffer_.size()) throw TBad("data follows the end of the snapshot");
        Source_.ExpectEnd();
    }

private:
    void Fill()
    {
        if (!Source_.Next(Buffer_)) throw TBad("the file ends too early (truncated)");
        Next_ = 0;
        if (Progress_ && !Progress_(Source_.Consumed(), Total_)) throw TCancelled();
    }

    TSource& Source_;
    const TProgress& Progress_;
    std::uint64_t Total_;
    std::vector<char> Buffer_;
    std::size_t Next_ = 0;
    std::uint64_t Room_, Spent_ = 0;
    bool CountOnly_;
};

// Version 1's body: one gzip member (members that follow it are read on, anything else after
// it is left, as zlib's file reading does).
class TGzipSource : public TSource {
public:
    TGzipSource(const TSnapshotIn& in, std::uint64_t at, std::uint64_t size) : In_(in), At_(at), Left_(size)
    {
        if (inflateInit2(&Z_, 16 + MAX_WBITS) != Z_OK) throw std::bad_alloc();
    }
    ~TGzipSource() override { inflateEnd(&Z_); }
    TGzipSource(const TGzipSource&) = delete;
    TGzipSource& operator=(const TGzipSource&) = delete;
    bool Next(std::vector<char>& into) override
    {
        into.resize(1 << 16);
        const std::size_t got = Inflate(into.data(), into.size());
        into.resize(got);
        return got > 0;
    }
    void ExpectEnd() override
    {
        char extra;
        if (Inflate(&extra, 1) != 0) throw TBad("data follows the end of the snapshot");
    }
    std::uint64_t Consumed() const override { return Consumed_ - Z_.avail_in; }

private:
    std::size_t Inflate(char* to, std::size_t size)
    {
        Z_.next_out = reinterpret_cast<Bytef*>(to);
        Z_.avail_out = static_cast<uInt>(size);
        while (Z_.avail_out > 0 && !Ended_) {
            if (Z_.avail_in == 0 && !Fill()) {
                if (Started_) throw TBad("the compressed data is damaged (unexpected end of file)");
                break;
            }
            Started_ = true;
            const int code = inflate(&Z_, Z_NO_FLUSH);
            if (code == Z_STREAM_END) {
                Started_ = false;
                // Another member may follow; anything else ends the body.
                if (Z_.avail_in < 2) Fill();
                if (Z_.avail_in < 2 || Z_.next_in[0] != 0x1f || Z_.next_in[1] != 0x8b) {
                    Ended_ = true;
                } else {
                    inflateReset(&Z_);
                }
                continue;
            }
            if (code != Z_OK && code != Z_BUF_ERROR)
                throw TBad(std::string("the compressed data is damaged (") + (Z_.msg != nullptr ? Z_.msg : "?") + ")");
        }
        return size - Z_.avail_out;
    }
    // The next compressed bytes, kept behind what is still unread.
    bool Fill()
    {
        if (Left_ == 0) return false;
        const std::size_t kept = Z_.avail_in;
        if (kept > 0) std::memmove(Buffer_.data(), Z_.next_in, kept);
        const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(Left_, Buffer_.size() - kept));
        if (!In_.ReadAt(At_, Buffer_.data() + kept, take)) throw TBad("the file ends too early (truncated)");
        At_ += take;
        Left_ -= take;
        Consumed_ += take;
        Z_.next_in = reinterpret_cast<Bytef*>(Buffer_.data());
        Z_.avail_in = static_cast<uInt>(kept + take);
        return take > 0;
    }

    const TSnapshotIn& In_;
    std::uint64_t At_, Left_, Consumed_ = 0;
    z_stream Z_{};
    std::array<char, 1 << 16> Buffer_{};
    bool Started_ = false, Ended_ = false;
};

// Version 2's body: blocks read in order and decompressed a few ahead on worker threads.
class TBlockSource : public TSource {
public:
    TBlockSource(const TSnapshotIn& in, std::uint64_t at, std::uint64_t bodySize) : In_(in), At_(at), Left_(bodySize) {}
    ~TBlockSource() override
    {
        for (auto& f : Ahead_) f.wait();
    }
    TBlockSource(const TBlockSource&) = delete;
    TBlockSource& operator=(const TBlockSource&) = delete;
    bool Next(std::vector<char>& into) override
    {
        while (!Ended_ && Ahead_.size() < kAhead) ReadBlock();
        if (Ahead_.empty()) return false;
        TBlock block = Ahead_.front().get();
        Ahead_.pop_front();
        if (!block.Problem.empty()) throw TBad(block.Problem);
        // The block read before goes back for a later one: fresh memory for each block would
        // be cleared and faulted in again, a gigabyte and more for the largest worlds.
        if (into.capacity() > 0) Spare_.push_back(std::move(into));
        into = std::move(block.Raw);
        return true;
    }
    void ExpectEnd() override
    {
        while (!Ended_) ReadBlock();
        if (!Ahead_.empty()) throw TBad("data follows the end of the snapshot");
        if (Left_ != 0) throw TBad("data follows the end of the snapshot");
    }
    std::uint64_t Consumed() const override { return Consumed_; }

private:
    struct TBlock {
        std::vector<char> Raw;
        std::string Problem;
    };
    // The next block's sizes and compressed bytes; its decompression starts at once.
    void ReadBlock()
    {
        std::uint32_t sizes[2];
        Take(sizes, sizeof sizes);
        if (sizes[0] == 0 && sizes[1] == 0) {
            Ended_ = true;
            return;
        }
        if (sizes[0] == 0 || sizes[0] > kBlock) throw TBad("a block larger than the program writes");
        if (sizes[1] == 0 || sizes[1] > ZSTD_compressBound(sizes[0]) || sizes[1] > Left_)
            throw TBad(sizes[1] > Left_ ? "the file ends too early (truncated)" : "a block's size is damaged");
        std::vector<char> packed(sizes[1]);
        Take(packed.data(), packed.size());
        TBlock block;
        if (!Spare_.empty()) {
            block.Raw = std::move(Spare_.back());
            Spare_.pop_back();
        }
        block.Raw.resize(sizes[0]);
        Ahead_.push_back(
            std::async(kBlockLaunch, [packed = std::move(packed), raw = sizes[0], block = std::move(block)]() mutable {
                const std::size_t got = ZSTD_decompress(block.Raw.data(), raw, packed.data(), packed.size());
                if (ZSTD_isError(got) || got != raw)
                    block.Problem = std::string("the compressed data is damaged (") +
                                    (ZSTD_isError(got) ? ZSTD_getErrorName(got) : "a block of another size") + ")";
                return std::move(block);
            }));
    }
    void Take(void* to, std::size_t size)
    {
        if (size > Left_ || !In_.ReadAt(At_, to, size)) throw TBad("the file ends too early (truncated)");
        At_ += size;
        Left_ -= size;
        Consumed_ += size;
    }

    const TSnapshotIn& In_;
    std::uint64_t At_, Left_, Consumed_ = 0;
    bool Ended_ = false;
    std::deque<std::future<TBlock>> Ahead_;
    std::vector<std::vector<char>> Spare_;
};

struct TCanvasState {
    rtl::TColor Pen = 0, Brush = 0;
    std::int32_t PenWidth = 1, PenX = 0, PenY = 0;
    rtl::TPenStyle PenStyle = rtl::TPenStyle::Solid;
    rtl::TBrushStyle BrushStyle = rtl::TBrushStyle::Solid;
};

void PutPicture(TWriter& w, SoftBitmap& picture)
{
    const rtl::TCanvas& c = picture.Canvas();
    w.Put<std::uint32_t>(c.PenColor());
    w.Put<std::int32_t>(c.PenWidth());
    w.Put<std::uint8_t>(static_cast<std::uint8_t>(c.PenStyle()));
    w.Put<std::uint32_t>(c.BrushColor());
    w.Put<std::uint8_t>(static_cast<std::uint8_t>(c.BrushStyle()));
    w.Put<std::int32_t>(c.PenX());
    w.Put<std::int32_t>(c.PenY());
    for (std::int32_t y = 0; y < picture.Height(); ++y)
        w.Bytes(reinterpret_cast<const char*>(picture.Row(y)),
                static_cast<std::size_t>(picture.Width()) * sizeof(std::uint32_t));
}

// A picture of the plate's size with its drawing settings.
struct TPicture {
    TCanvasState State;
    std::vector<std::uint32_t> Pixels;
};

rtl::TColor Colour(TReader& r, const char* what)
{
    const auto c = r.Get<std::uint32_t>();
    if (c > 0xFFFFFF) throw TBad(std::string(what) + " is no colour");
    return c;
}

TPicture GetPicture(TReader& r, std::int32_t width, std::int32_t height, const char* what)
{
    TPicture p;
    p.State.Pen = Colour(r, "a pen colour");
    p.State.PenWidth = r.Get<std::int32_t>();
    if (p.State.PenWidth != 1) throw TBad("a pen width other than 1");
    const auto pen = r.Get<std::uint8_t>();
    if (pen > static_cast<std::uint8_t>(rtl::TPenStyle::Dot)) throw TBad("an unknown pen style");
    p.State.PenStyle = static_cast<rtl::TPenStyle>(pen);
    p.State.Brush = Colour(r, "a brush colour");
    const auto brush = r.Get<std::uint8_t>();
    if (brush > static_cast<std::uint8_t>(rtl::TBrushStyle::Clear)) throw TBad("an unknown brush style");
    p.State.BrushStyle = static_cast<rtl::TBrushStyle>(brush);
    p.State.PenX = r.Get<std::int32_t>();
    p.State.PenY = r.Get<std::int32_t>();
    for (std::int64_t k = 0; k < static_cast<std::int64_t>(width) * height; ++k) {
        const auto px = r.Get<std::uint32_t>();
        if ((px >> 24) != 0xFF) throw TBad(std::string(what) + " holds a pixel the program never paints");
        p.Pixels.push_back(px);
    }
    return p;
}

void Apply(const TPicture& p, SoftBitmap& to)
{
    for (std::int32_t y = 0; y < to.Height(); ++y)
        std::copy_n(p.Pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(to.Width()), to.Width(),
                    to.Row(y));
    rtl::TCanvas& c = to.Canvas();
    c.SetPenColor(p.State.Pen);
    c.SetPenWidth(p.State.PenWidth);
    c.SetPenStyle(p.State.PenStyle);
    c.SetBrushColor(p.State.Brush);
    c.SetBrushStyle(p.State.BrushStyle);
    c.MoveTo(p.State.PenX, p.State.PenY);
}

bool ValidFill(std::uint32_t fill)
{
    // What FieldColor gives: m * 65536 or m * 257 for m in 0 .. 255.
    return ((fill & 0xFFFF) == 0 && fill <= 0xFF0000) || (fill % 257 == 0 && fill / 257 <= 255);
}

double Velocity(TReader& r)
{
    const auto v = r.Get<double>();
    if (!std::isfinite(v)) throw TBad("a velocity that is not a finite number");
    if (std::fabs(v) >= 2147483647.5) throw TBad("a velocity whose rounding does not fit 32 bits");
    return v;
}

std::int32_t InRange(TReader& r, std::int32_t lo, std::int32_t hi, const char* what)
{
    const auto v = r.Get<std::int32_t>();
    if (v < lo || v > hi)
        throw TBad(std::string(what) + " outside " + std::to_string(lo) + " .. " + std::to_string(hi));
    return v;
}

// One scalar field of an agent, checked as the field's entry in the table says.
void GetField(TReader& r, const agenten::TAgentField& field, agenten::TAgent& a)
{
    using C = agenten::TFieldCheck;
    const auto refuse = [&](const std::string& why) { throw TBad("an agent's " + std::string(field.Name) + why); };
    std::visit(
        [&](auto member) {
            using T = std::remove_cvref_t<decltype(a.*member)>;
            if constexpr (std::is_same_v<T, double>) {
                if (field.Check == C::Velocity) {
                    a.*member = Velocity(r);
                    return;
                }
                const auto v = r.Get<double>();
                if (!std::isfinite(v) || v < 0.0 || v > 2147483647.0) refuse(" out of range");
                a.*member = v;
            } else {
                const auto v = r.Get<T>();
                if constexpr (std::is_same_v<T, std::int32_t>)
                    if (field.Check == C::Range && (v < field.Min || v > field.Max))
                        refuse(" outside " + std::to_string(field.Min) + " .. " + std::to_string(field.Max));
                a.*member = v;
            }
        },
        field.Member);
}

// The body of a snapshot as a source, from just behind its header.
std::unique_ptr<TSource> OpenBody(const TSnapshotIn& in, std::uint32_t version, std::uint64_t bodySize)
{
    if (version != 1) return std::make_unique<TBlockSource>(in, kHeaderSize, bodySize);
    return std::make_unique<TGzipSource>(in, kHeaderSize, bodySize);
}

// The unpacked size of version 2's blocks, as their headers give it (damage is found when the
// body is read).
std::uint64_t UnpackedSize(const TSnapshotIn& in, std::uint64_t bodySize)
{
    std::uint64_t unpacked = 0, at = 0;
    std::uint32_t sizes[2];
    while (at + sizeof sizes <= bodySize && in.ReadAt(kHeaderSize + at, sizes, sizeof sizes) && sizes[0] != 0) {
        unpacked += sizes[0];
        at += sizeof sizes + sizes[1];
    }
    return unpacked;
}

// A value label shows its start caption or a whole number.
bool CaptionTheProgramWrites(std::string_view label, const std::string& caption)
{
    const facsSteer::TControlSpec* spec = facsSteer::FindControl(label);
    if (spec != nullptr && caption == spec->Caption) return true;
    const std::size_t digits = caption.size() - (caption.starts_with('-') ? 1 : 0);
    return digits > 0 && digits <= 10 &&
           caption.find_first_not_of("0123456789", caption.size() - digits) == std::string::npos;
}

// Everything a snapshot holds, read and checked before anything of the world changes.
struct TContent {
    std::uint64_t Ticks = 0;
    std::uint32_t RandSeed = 0;
    std::uint8_t Paused = 0;
    std::int32_t ForceSign = 1, MouseX = 0, MouseY = 0, MouseRadius = 0;
    rtl::TColor WindowColor = 0;
    facsSteer::TSettings Settings; // those the file does not hold at their start values
    std::vector<std::string> Labels;
    std::vector<std::int32_t> States, Field;
    std::vector<std::uint32_t> Fills;
    std::unique_ptr<agenten::TAgentList> Agents = std::make_unique<agenten::TAgentList>();
    TPicture BackBuffer;
    bool HasPlate = false;
    TPicture Plate;
};

// Everything the body holds, read and checked into `c`, for a plate of `rows` x `cols` cells and
// pictures of `width` x `height`; TBad at the first thing the program never writes.
void ReadContent(TReader& r, std::uint32_t version, std::int32_t rows, std::int32_t cols, std::int32_t width,
                 std::int32_t height, TContent& c)
{
    c.Ticks = r.Get<std::uint64_t>();
    c.RandSeed = r.Get<std::uint32_t>();
    c.Paused = r.Get<std::uint8_t>();
    if (c.Paused > 1) throw TBad("Paused is neither 0 nor 1");
    c.ForceSign = r.Get<std::int32_t>();
    if (c.ForceSign != 1 && c.ForceSign != -1) throw TBad("ForceSign is neither 1 nor -1");
    c.MouseX = r.Get<std::int32_t>();
    c.MouseY = r.Get<std::int32_t>();
    c.MouseRadius = InRange(r, 0, 200, "MouseRadius");
    c.WindowColor = r.Get<std::uint32_t>();
    if (c.WindowColor != rtl::clr::Black && c.WindowColor != rtl::clr::Red)
        throw TBad("a window colour other than black or red");
    if (r.Get<std::int32_t>() != rows || r.Get<std::int32_t>() != cols)
        throw TBad("a cell grid of another shape than the plate's");
    // Each setting the file holds, checked against its range then and now.
    for (const TStoredSetting& s : StoredSettings(version)) {
        const facsSteer::TControlSpec* now = facsSteer::FindSetting(s.Name);
        const bool kept = now != nullptr && now->Kind == s.Kind;
        if (s.Kind == K::ScrollBar) {
            const std::int32_t position = InRange(r, s.Min, s.Max, "a slider position");
            if (kept && (position < now->Min || position > now->Max))
                throw TBad("a slider position outside the range of this program's " + std::string(s.Name));
            if (kept) c.Settings.Slider(s.Name).Value = position;
        }
        if (s.Kind == K::CheckBox) {
            const std::uint8_t ticked = r.Get<std::uint8_t>();
            if (ticked > 1) throw TBad("a check box neither ticked nor unticked");
            if (kept) c.Settings.Check(s.Name).Value = ticked != 0;
        }
        if (s.Kind == K::Edit) {
            std::string text = r.Text(std::numeric_limits<std::uint32_t>::max(), "a count box's text");
            if (kept) c.Settings.Text(s.Name).Value = std::move(text);
        }
    }
    for (const std::string_view name : facsSteer::ValueLabels()) {
        c.Labels.push_back(r.Text(kMaxLabelText, "a label's caption"));
        if (!CaptionTheProgramWrites(name, c.Labels.back()))
            throw TBad("a caption of " + std::string(name) + " that the program never writes");
    }
    for (std::int32_t k = 0; k < rows * cols; ++k) {
        c.States.push_back(InRange(r, -495, 495, "a cell's State"));
        c.Fills.push_back(r.Get<std::uint32_t>());
        if (!ValidFill(c.Fills.back())) throw TBad("a cell colour the field never shows");
        c.Field.push_back(InRange(r, -495, 495, "a field value"));
    }
    const auto n = r.Get<std::uint32_t>();
    if (n > facsSteer::kMaxAgents) throw TBad("more agents than the population limit of 40000");
    const THeapInLargeSteps heap;
    for (std::uint32_t i = 0; i < n; ++i) {
        auto a = std::make_unique<agenten::TAgent>();
        for (const agenten::TAgentField& field : agenten::AgentFields()) GetField(r, field, *a);
        if (a->Color != 0 && a->Color != agenten::KindColor(a->Kind)) throw TBad("an agent coloured unlike its kind");
        if (a->BondCount > a->MaxBonds) throw TBad("an agent's BondCount outside 0 .. MaxBonds");
        for (const agenten::TAgentIndexList& list : agenten::AgentIndexLists()) {
            const bool neighbors = list.Member == &agenten::TAgent::Neighbors;
            (*a).*list.Member = r.Indices(neighbors ? kMaxNeighbors : kMaxPartners, list.Name);
        }
        if (a->Neighbors.size() == 1) throw TBad("a Neighbors list without its two records");
        c.Agents->Add(std::move(a));
    }
    c.BackBuffer = GetPicture(r, width, height, "the back buffer");
    const auto hasPlate = r.Get<std::uint8_t>();
    if (hasPlate > 1) throw TBad("the plate's picture is marked neither there nor absent");
    c.HasPlate = hasPlate == 1;
    if (c.HasPlate) c.Plate = GetPicture(r, width, height, "the plate's picture");
    if (r.Get<std::uint32_t>() != kEndMark) throw TBad("the end mark is missing");
    // The radius is its slider's position, kept twice.
    if (c.MouseRadius != c.Settings.Slider("ScrollBar1").Position())
        throw TBad("a mouse radius other than its slider's position");
    r.ExpectEnd();
}

// The content, all of it checked, into the window's world: the world is replaced (and a picture
// it had not drawn yet is dropped).
void PutContent(TContent& c, TWindowValues& window)
{
    facsSteer::TWorld& p = window.KeptWorld();
    p.BackBufferDrawn();
    p.Agents = std::move(c.Agents);
    p.Ticks = c.Ticks;
    p.Rand.RandSeed = c.RandSeed;
    p.Paused = c.Paused;
    p.ForceSign = c.ForceSign;
    p.MouseX = c.MouseX;
    p.MouseY = c.MouseY;
    window.SetWindowColor(c.WindowColor);
    p.Positions.clear();
    for (const facsSteer::TControlSpec* spec : facsSteer::SettingSpecs()) {
        if (spec->Kind == K::ScrollBar) window.RestoreSlider(spec->Name, c.Settings.Slider(spec->Name).Position());
        if (spec->Kind == K::CheckBox) window.RestoreCheck(spec->Name, c.Settings.Check(spec->Name).Checked());
        if (spec->Kind == K::Edit) window.RestoreEdit(spec->Name, c.Settings.Text(spec->Name).Text());
    }
    std::size_t label = 0;
    for (const std::string_view name : facsSteer::ValueLabels()) window.SetCaption(name, c.Labels[label++]);
    p.CellsChanged();
    for (std::int32_t r = 0, k = 0; r < p.GridRows; ++r)
        for (std::int32_t col = 0; col < p.GridCols; ++col, ++k) {
            cell::TCell& cell = *p.Cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(col)];
            cell.SetState(c.States[static_cast<std::size_t>(k)]);
            cell.SetFillColor(c.Fills[static_cast<std::size_t>(k)]);
            p.Field[static_cast<std::size_t>(r)][static_cast<std::size_t>(col)] = c.Field[static_cast<std::size_t>(k)];
        }
    Apply(c.BackBuffer, *p.BackBuffer);
    p.BackBufferDrawn();
    if (c.HasPlate)
        Apply(c.Plate, window.PlateForWriting());
    else
        window.ForgetPlate();
}

} // namespace

namespace {

// Header, body and the body's size: false with the reason when the sink fails.
bool WriteSnapshot(TWindowValues& window, TSnapshotOut& out, std::string& reason, const TProgress& progress)
{
    std::string header(kMagic, kMagicSize);
    header.append(reinterpret_cast<const char*>(&kVersion), sizeof kVersion);
    header.append(sizeof(std::uint64_t), '\0'); // the body's size, known at its end
    if (!out.Write(header, reason)) return false;
    TBlockSink sink(out);
    window.FinishFrame(); // the pictures as they stand
    facsSteer::TWorld& p = window.KeptWorld();
    TWriter w(sink);
    w.Put<std::uint64_t>(p.Ticks);
    w.Put<std::uint32_t>(p.Rand.RandSeed);
    w.Put<std::uint8_t>(p.Paused);
    w.Put<std::int32_t>(p.ForceSign);
    w.Put<std::int32_t>(p.MouseX);
    w.Put<std::int32_t>(p.MouseY);
    w.Put<std::int32_t>(p.ScrollBar1.Position()); // the mouse radius
    w.Put<std::uint32_t>(window.WindowColor());
    w.Put<std::int32_t>(p.GridRows);
    w.Put<std::int32_t>(p.GridCols);
    for (const TStoredSetting& s : StoredSettings(kVersion)) {
        if (s.Kind == K::ScrollBar) w.Put<std::int32_t>(p.Settings.Slider(s.Name).Position());
        if (s.Kind == K::CheckBox) w.Put<std::uint8_t>(p.Settings.Check(s.Name).Checked());
        if (s.Kind == K::Edit) w.Text(p.Settings.Text(s.Name).Text());
    }
    for (const std::string_view name : facsSteer::ValueLabels()) w.Text(window.Caption(name));
    for (std::int32_t r = 0; r < p.GridRows; ++r)
        for (std::int32_t c = 0; c < p.GridCols; ++c) {
            const cell::TCell& cell = *p.Cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            w.Put<std::int32_t>(cell.State());
            w.Put<std::uint32_t>(cell.FillColor());
            w.Put<std::int32_t>(p.Field[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]);
        }
    const std::int32_t n = p.Agents->Count();
    w.Put<std::uint32_t>(static_cast<std::uint32_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        if (progress && i % 256 == 0) progress(static_cast<std::uint64_t>(i), static_cast<std::uint64_t>(n));
        const agenten::TAgent& a = (*p.Agents)[i];
        for (const agenten::TAgentField& field : agenten::AgentFields())
            std::visit([&](auto member) { w.Put(a.*member); }, field.Member);
        for (const agenten::TAgentIndexList& list : agenten::AgentIndexLists()) w.Indices(a.*list.Member);
    }
    PutPicture(w, *p.BackBuffer);
    const SoftBitmap* plate = window.PlatePicture();
    w.Put<std::uint8_t>(plate != nullptr);
    if (plate != nullptr) PutPicture(w, const_cast<SoftBitmap&>(*plate));
    w.Put<std::uint32_t>(kEndMark);
    w.Flush();
    if (!sink.Finish(reason)) return false;
    const std::uint64_t body = sink.Written();
    if (!out.WriteAt(kMagicSize + sizeof kVersion, {reinterpret_cast<const char*>(&body), sizeof body}, reason))
        return false;
    if (progress) progress(static_cast<std::uint64_t>(n), static_cast<std::uint64_t>(n));
    return true;
}

} // namespace

bool SaveSnapshot(TWindowValues& window, const std::string& path, std::string& problem, const TProgress& progress)
{
    TFileReplacement file;
    std::string reason;
    if (file.Open(path, reason)) {
        TDescriptorOut out(file.Descriptor(), true);
        if (WriteSnapshot(window, out, reason, progress) && file.Commit(true, reason)) return true;
    }
    problem = "cannot write the snapshot " + Quote(path) + ": " + reason;
    return false;
}

bool SaveSnapshot(TWindowValues& window, TSnapshotOut& out, std::string& problem, const TProgress& progress)
{
    std::string reason;
    if (WriteSnapshot(window, out, reason, progress)) return true;
    problem = "cannot write the snapshot: " + reason;
    return false;
}

namespace {

// The header of the snapshot `name` (quoted in messages) checked: its version and the body's
// size; false with the problem.
bool ReadHeader(const TSnapshotIn& in, const std::string& name, std::uint32_t& version, std::uint64_t& bodySize,
                std::string& problem)
{
    char magic[kMagicSize];
    const bool named = in.ReadAt(0, magic, kMagicSize) && std::memcmp(magic, kMagic, kMagicSize) == 0 &&
                       in.ReadAt(kMagicSize, &version, sizeof version);
    if (!named || version == 0) {
        problem = name + " is not a MovePlate snapshot";
        return false;
    }
    if (version > kVersion) {
        problem = "the snapshot " + name + " comes from a newer format version (" + std::to_string(version) +
                  "); this program reads version " + std::to_string(kVersion);
        return false;
    }
    const std::uint64_t size = in.Size();
    if (!in.ReadAt(kMagicSize + sizeof version, &bodySize, sizeof bodySize) || size - kHeaderSize != bodySize) {
        problem = "the snapshot " + name + " cannot be used: " +
                  (size < kHeaderSize || size - kHeaderSize < bodySize ? "the file ends too early (truncated)"
                                                                       : "data follows the end of the snapshot");
        return false;
    }
    unsigned char gzipMagic[2] = {};
    // zlib would read a body that is not gzip data as it stands.
    if (version == 1 && (!in.ReadAt(kHeaderSize, gzipMagic, 2) || gzipMagic[0] != 0x1f || gzipMagic[1] != 0x8b)) {
        problem = "the snapshot " + name + " cannot be used: its body is not the gzip data of version 1";
        return false;
    }
    return true;
}

bool ReadSnapshot(TWindowValues& window, const TSnapshotIn& in, const std::string& name, std::string& problem,
                  const TProgress& progress)
{
    std::uint32_t version = 0;
    std::uint64_t bodySize = 0;
    if (!ReadHeader(in, name, version, bodySize, problem)) return false;
    // What the body can hold unpacked: version 2's blocks say it, deflate packs at most 1032 to 1.
    const std::uint64_t unpacked = version == 1 ? bodySize * 1032 + 64 : UnpackedSize(in, bodySize);
    facsSteer::TWorld& p = window.KeptWorld();
    const std::int32_t width = p.BackBuffer->Width(), height = p.BackBuffer->Height();
    TContent c;
    try {
        // Every entry of a list takes at least a byte of the body: only a body that could
        // declare lists beyond the memory is counted through first, keeping nothing, so that
        // such a file is refused before its lists are allocated.
        if (unpacked * sizeof(std::int32_t) > MemoryRoom()) {
            std::unique_ptr<TSource> counted = OpenBody(in, version, bodySize);
            const TProgress unwatched;
            TReader counter(*counted, unwatched, bodySize, true);
            TContent ignored;
            ReadContent(counter, version, p.GridRows, p.GridCols, width, height, ignored);
        }
        std::unique_ptr<TSource> source = OpenBody(in, version, bodySize);
        TReader r(*source, progress, bodySize);
        ReadContent(r, version, p.GridRows, p.GridCols, width, height, c);
    } catch (const TBad& bad) {
        problem = "the snapshot " + name + " cannot be used: " + bad.what();
        return false;
    } catch (const TCancelled&) {
        problem = "the opening of " + name + " was stopped; the world is as it was";
        return false;
    } catch (const std::bad_alloc&) {
        problem = "the snapshot " + name + " cannot be loaded: the memory ran out; the world is as it was";
        return false;
    }
    PutContent(c, window);
    return true;
}

} // namespace

bool LoadSnapshot(TWindowValues& window, const std::string& path, std::string& problem, const TProgress& progress)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        problem = "cannot read the snapshot " + Quote(path) + ": " +
                  (std::filesystem::exists(path, error) ? "not a file" : "no such file");
        return false;
    }
    const TFileIn in(path);
    if (in.Error() != 0) {
        problem = "cannot read the snapshot " + Quote(path) + ": " + std::strerror(in.Error());
        return false;
    }
    return ReadSnapshot(window, in, Quote(path), problem, progress);
}

bool LoadSnapshot(TWindowValues& window, const TSnapshotIn& in, const std::string& name, std::string& problem,
                  const TProgress& progress)
{
    return ReadSnapshot(window, in, Quote(name), problem, progress);
}

std::uint32_t SnapshotVersion()
{
    return kVersion;
}

std::span<const TStoredSetting> StoredSettings(std::uint32_t version)
{
    return version >= 1 && version <= 2 ? std::span<const TStoredSetting>(kSettingsOfVersion2)
                                        : std::span<const TStoredSetting>();
}

} // namespace ui
