/*
 * Turns a world and its window's values into one JSON object, written straight to a stream.
 * WriteDump lays out the object, WriteAgent takes each agent's keys from the field tables, and
 * both send their text through a writer that passes it on in large pieces. The commas are placed
 * by the calling code, so keys and values must be written in exactly the order they are to appear.
 * DumpJson gathers the same output in a string.
 */
#include "Dump.h"

#include <charconv>
#include <ostream>
#include <sstream>
#include <type_traits>
#include <variant>

#include "agenten/AgentFields.h"
#include "keep/WindowValues.h"
#include "rtl/DoubleText.h"

namespace ui {

namespace {

// JSON text gathered in a buffer of bounded size and handed to the stream when it fills.
class TJsonWriter {
public:
    // The 64 spare bytes let a short piece cross the limit before the flush without growing the
    // buffer.
    explicit TJsonWriter(std::ostream& out) : Out_(out) { Buffer_.reserve(kBuffer + 64); }
    // The last piece reaches the stream only here, so the text is complete once the writer is
    // gone.
    ~TJsonWriter() { Flush(); }
    TJsonWriter(const TJsonWriter&) = delete;
    TJsonWriter& operator=(const TJsonWriter&) = delete;

    TJsonWriter& Raw(std::string_view s)
    {
        Buffer_ += s;
        if (Buffer_.size() >= kBuffer) Flush();
        return *this;
    }
    TJsonWriter& Int(std::int64_t v) { return Number(v); }
    TJsonWriter& UInt(std::uint64_t v) { return Number(v); }
    // The shortest text that reads back as the same double, always with a point or exponent.
    TJsonWriter& Double(double v)
    {
        const std::string s = rtl::ShortestText(v);
        Raw(s);
        // A text of plain digits such as 3 becomes 3.0, so a reader can tell the value from an
        // integer; 1e+30 stays as it is.
        if (s.find_first_of(".e") == std::string_view::npos) Raw(".0");
        return *this;
    }
    TJsonWriter& String(std::string_view s) { return Raw(JsonString(s)); }
    TJsonWriter& Key(std::string_view key, bool first = false)
    {
        if (!first) Raw(",");
        return String(key).Raw(":");
    }
    template <class List> TJsonWriter& Ints(const List& values)
    {
        Raw("[");
        bool first = true;
        for (const auto v : values) {
            if (!first) Raw(",");
            first = false;
            Int(v);
        }
        return Raw("]");
    }
    void Flush()
    {
        Out_.write(Buffer_.data(), static_cast<std::streamsize>(Buffer_.size()));
        Buffer_.clear();
    }

private:
    static constexpr std::size_t kBuffer = 1 << 16;

    template <class T> TJsonWriter& Number(T v)
    {
        // The longest 64-bit values take 20 characters, sign included, so the conversion cannot
        // run out of room and its error code needs no test.
        char text[24];
        char* end = std::to_chars(text, text + sizeof text, v).ptr;
        return Raw(std::string_view(text, static_cast<std::size_t>(end - text)));
    }

    std::ostream& Out_;
    std::string Buffer_;
};

void WriteAgent(TJsonWriter& w, const agenten::TAgent& a)
{
    bool first = true;
    w.Raw("{");
    for (const agenten::TAgentField& field : agenten::AgentFields()) {
        w.Key(field.Name, first);
        first = false;
        // Each table entry holds a pointer to a member, whose type picks the writer. Unsigned
        // fields go through UInt, so that large 64-bit values do not turn negative.
        std::visit(
            [&](auto member) {
                using T = std::remove_cvref_t<decltype(a.*member)>;
                if constexpr (std::is_same_v<T, double>)
                    w.Double(a.*member);
                else if constexpr (std::is_unsigned_v<T>)
                    w.UInt(a.*member);
                else
                    w.Int(a.*member);
            },
            field.Member);
    }
    // These keys start with a comma, which relies on the field table above having at least one
    // entry.
    for (const agenten::TAgentIndexList& list : agenten::AgentIndexLists()) w.Key(list.Name).Ints(a.*list.Member);
    w.Raw("}");
}

} // namespace

std::string JsonString(std::string_view s)
{
    std::string json = "\"";
    for (const char c : s) {
        // Where char is signed, bytes from 0x80 up would compare as negative and be taken for
        // control characters; as unsigned they pass unchanged, which keeps UTF-8 text whole.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            json += escape;
        } else {
            json += c;
        }
    }
    return json + '"';
}

void WriteDump(std::ostream& out, TWindowValues& window, bool cells)
{
    const facsSteer::TWorld& p = window.KeptWorld();
    TJsonWriter w(out);
    w.Raw("{").Key("Ticks", true).UInt(p.Ticks);
    w.Key("RandSeed").UInt(p.Rand.RandSeed);
    w.Key("Paused").UInt(p.Paused);
    w.Key("ForceSign").Int(p.ForceSign);
    w.Key("MouseX").Int(p.MouseX);
    w.Key("MouseY").Int(p.MouseY);
    w.Key("MouseRadius").Int(p.ScrollBar1.Position());
    w.Key("WindowColor").UInt(window.WindowColor());
    w.Key("Labels").Raw("{");
    bool first = true;
    for (const std::string_view name : facsSteer::ValueLabels()) {
        w.Key(name, first).String(window.Caption(name));
        first = false;
    }
    w.Raw("}").Key("Agents").Raw("[");
    for (std::int32_t i = 0; i < p.Agents->Count(); ++i) {
        if (i > 0) w.Raw(",");
        WriteAgent(w, (*p.Agents)[i]);
    }
    w.Raw("]");
    if (cells) {
        // Two passes over the same grid give two arrays of rows, such as [[1,2],[3,4]]: first the
        // states as signed numbers, then the fill colours as unsigned ones.
        for (const bool states : {true, false}) {
            w.Key(states ? "Cells" : "FillColors").Raw("[");
            for (std::size_t r = 0; r < p.Cells.size(); ++r) {
                w.Raw(r > 0 ? ",[" : "[");
                for (std::size_t c = 0; c < p.Cells[r].size(); ++c) {
                    if (c > 0) w.Raw(",");
                    if (states)
                        w.Int(p.Cells[r][c]->State());
                    else
                        w.UInt(p.Cells[r][c]->FillColor());
                }
                w.Raw("]");
            }
            w.Raw("]");
        }
    }
    w.Raw("}");
}

std::string DumpJson(TWindowValues& window, bool cells)
{
    std::ostringstream out;
    WriteDump(out, window, cells);
    // WriteDump has returned by now and its writer has flushed, so the stream holds the whole
    // text.
    return out.str();
}

} // namespace ui
