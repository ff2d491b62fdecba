// Runs a fixed table of worlds and prints, for each, a digest of its state (agents, lists,
// generator, field) and of its picture after the last tick. Built natively and for
// WebAssembly: the two must print the same lines, bit for bit.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "facsSteer/TWorld.h"

namespace {

// FNV-1a over 64 bits: enough to tell two states apart, and the same on every platform.
class TDigest {
public:
    // Bytes are taken by shifting, lowest first, so the digest doesn't depend on the machine's
    // byte order. All eight count, zeros included.
    void Add(std::uint64_t v)
    {
        for (int byte = 0; byte < 8; ++byte) {
            Hash_ ^= (v >> (8 * byte)) & 0xFF;
            Hash_ *= 0x100000001B3ull;
        }
    }
    // Hashes the exact bits, with no tolerance: even 0.0 and -0.0 give different digests.
    void Add(double v)
    {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits); // std::bit_cast is missing in WebAssembly's libc++
        Add(bits);
    }
    void Add(std::span<const std::int32_t> list)
    {
        // The length goes first so that adjacent lists can't run together: {1}, {2, 3} and {1, 2},
        // {3} feed different values.
        Add(static_cast<std::uint64_t>(list.size()));
        // Going through uint32_t keeps the upper half zero: -1 is added as 0xFFFFFFFF, not as 64
        // set bits.
        for (const std::int32_t i : list) Add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(i)));
    }
    std::uint64_t Value() const { return Hash_; }

private:
    std::uint64_t Hash_ = 0xCBF29CE484222325ull;
};

// Order is part of the digest: the same agents at other indices, or these fields added in another
// sequence, give another value.
std::uint64_t StateDigest(const facsSteer::TWorld& w)
{
    TDigest d;
    d.Add(static_cast<std::uint64_t>(w.Ticks));
    d.Add(static_cast<std::uint64_t>(w.Rand.RandSeed));
    for (std::int32_t i = 0; i < w.Agents->Count(); ++i) {
        const agenten::TAgent& a = (*w.Agents)[i];
        for (const std::int64_t v :
             {std::int64_t{a.X}, std::int64_t{a.Y}, std::int64_t{a.Kind}, std::int64_t{a.BondState},
              std::int64_t{a.BondCount}, std::int64_t{a.Color}, std::int64_t{a.LastDist}})
            d.Add(static_cast<std::uint64_t>(v));
        for (const double v : {a.VX, a.VY, a.NearestDist, a.NearestSameDist}) d.Add(v);
        d.Add(a.Neighbors);
        d.Add(a.Pairs);
        d.Add(a.Links);
    }
    for (const auto& row : w.Field) d.Add(row);
    return d.Value();
}

std::uint64_t PictureDigest(const facsSteer::TWorld& w)
{
    TDigest d;
    for (const std::uint32_t pixel : w.BackBuffer->Pixels()) d.Add(std::uint64_t{pixel});
    return d.Value();
}

// fill is a plain function pointer, so a lambda in the table can't capture anything.
struct TCase {
    const char* name;
    int ticks;
    void (*fill)(facsSteer::TWorld&);
    bool plain = false;
};

void Batches(facsSteer::TWorld& w)
{
    w.CreateBatch(agenten::KindRed);
    w.CreateBatch(agenten::KindBlue);
    w.CreateBatch(agenten::KindYellow);
}

// The first two cases share a fill but run 300 and 60 ticks, so their digests aren't comparable
// with each other; compare a line with the same case from another build.
const TCase kCases[] = {
    {"default world", 300, Batches},
    {"default world, plain paths", 60, Batches, true},
    {"field, lines and the pointer", 300,
     [](facsSteer::TWorld& w) {
         w.Settings.Check("CheckB_Zellen").Value = true;
         w.Settings.Check("CB_Verbind").Value = true;
         w.Settings.Slider("ScrollBar1").Value = 60;
         w.MovePointer(400, 200);
         Batches(w);
     }},
    {"2,000 agents", 40,
     [](facsSteer::TWorld& w) {
         // 500 + 750 + 750 makes the 2,000 in the name. Settings are written before Batches
         // creates the agents.
         w.Settings.Text("Edi_NrRed").Value = "500";
         w.Settings.Text("Edi_NrBlau").Value = "750";
         w.Settings.Text("Edi_NrGelb").Value = "750";
         w.Settings.Check("CheckB_Zellen").Value = true;
         Batches(w);
     }},
};

} // namespace

int main()
{
    for (const TCase& c : kCases) {
        // A new world for each case keeps state from carrying over, so a case's line doesn't hang
        // on its place in the table.
        facsSteer::TWorld w;
        w.Create({8, 11, 769, 456});
        // The paths are swapped before the fill and the first Step, so the whole run uses them.
        if (c.plain) w.Paths = facsSteer::TPaths::Reference();
        c.fill(w);
        for (int tick = 0; tick < c.ticks; ++tick) {
            w.Step();
            // Integer division picks the tick, and the flip follows its step: with 300 ticks it
            // comes after step 101, with 40 (40 / 3 = 13) after step 14.
            if (tick == c.ticks / 3) w.FlipForce();
        }
        // Must precede PictureDigest, which reads the back buffer as it stands.
        w.FinishFrame();
        std::printf("%s: %d ticks, %d agents, state %016llx, picture %016llx\n", c.name, c.ticks, w.Agents->Count(),
                    static_cast<unsigned long long>(StateDigest(w)), static_cast<unsigned long long>(PictureDigest(w)));
    }
    return 0;
}
