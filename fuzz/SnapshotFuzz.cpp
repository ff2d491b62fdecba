// The snapshot loader on hostile files. An input that begins like a snapshot is the file as
// it stands; any other is taken as a body and compressed behind a good header (as version 2's
// blocks when its first byte is odd, else as version 1's gzip member), so that the fuzzer
// reaches the checks of the body instead of the compressed stream's own. Whatever the file,
// the loader either refuses it and leaves the world as it was, or loads a world that can tick.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>

#include "headless/HeadlessWindow.h"
#include "keep/Snapshot.h"
#include "observe/Dump.h"

namespace {

// Version 2: the body in blocks compressed apart; small blocks, so that inputs span several.
std::string Blocks(const std::uint8_t* data, std::size_t size)
{
    std::string body;
    for (std::size_t at = 0; at < size; at += 4096) {
        const std::size_t raw = std::min<std::size_t>(4096, size - at);
        std::string packed(ZSTD_compressBound(raw), '\0');
        const std::size_t got = ZSTD_compress(packed.data(), packed.size(), data + at, raw, 3);
        const std::uint32_t sizes[2] = {static_cast<std::uint32_t>(raw), static_cast<std::uint32_t>(got)};
        body.append(reinterpret_cast<const char*>(sizes), sizeof sizes);
        body.append(packed.data(), got);
    }
    return body + std::string(8, '\0');
}

// A good header before `body`.
std::string File(std::uint32_t version, const std::string& body)
{
    std::string file = "MovePlate snapshot\n";
    const std::uint64_t bodySize = body.size();
    file.append(reinterpret_cast<const char*>(&version), sizeof version);
    file.append(reinterpret_cast<const char*>(&bodySize), sizeof bodySize);
    return file + body;
}

std::string Wrapped(const std::uint8_t* data, std::size_t size)
{
    if (data[0] & 1) return File(2, Blocks(data + 1, size - 1));
    uLongf packed = compressBound(static_cast<uLong>(size)) + 32;
    std::string body(packed, '\0');
    // A gzip stream, as the saver writes it.
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = reinterpret_cast<Bytef*>(body.data());
    z.avail_out = static_cast<uInt>(body.size());
    deflate(&z, Z_FINISH);
    body.resize(z.total_out);
    deflateEnd(&z);
    return File(1, body);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > (1 << 16)) return 0;
    static ui::HeadlessWindow window;
    static const std::string path = "/tmp/moveplate-snapshot-fuzz-" + std::to_string(getpid());
    window.Reset();
    const std::string file =
        data[0] == 'M' ? std::string(reinterpret_cast<const char*>(data), size) : Wrapped(data, size);
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) std::abort();
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
    const std::string before = ui::DumpJson(window, true);
    std::string problem;
    // Half the inputs from a file, half from the bytes in memory: both readers.
    const ui::TBytesIn bytes({reinterpret_cast<const unsigned char*>(file.data()), file.size()});
    const bool loaded =
        size % 2 == 0 ? ui::LoadSnapshot(window, path, problem) : ui::LoadSnapshot(window, bytes, "input", problem);
    if (!loaded) {
        if (problem.empty() || ui::DumpJson(window, true) != before) std::abort();
        return 0;
    }
    window.Idle(1); // a loaded world is one the program can run
    return 0;
}
