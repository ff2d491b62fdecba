/*
 * Keeps one script runner alive between calls and turns its results into plain values: text, RGBA
 * bytes and JSON. Run and Action hand it script text and then empty both streams, so the stored
 * output and problem belong to the latest call alone. Idle goes through Action and so replaces
 * those strings as well. Rgba and PanelJson read the runner's window as it stands, while
 * LayoutJson needs no session, only the control table.
 */
#include "PageSession.h"

#include "facsSteer/Layout.h"
#include "observe/Dump.h"

namespace web {

namespace {

// Rgba_ is sized from these once, so Rgba() copies only a picture of exactly this size.
constexpr std::int32_t kPlateWidth = 769, kPlateHeight = 456;

// With no default case, a compiler that checks enum switches can point out a kind added later; a
// value outside the list gives an empty string.
const char* KindName(facsSteer::TControlKind kind)
{
    using K = facsSteer::TControlKind;
    switch (kind) {
    case K::Label: return "label";
    case K::ScrollBar: return "slider";
    case K::Button: return "button";
    case K::CheckBox: return "check";
    case K::Edit: return "edit";
    case K::GroupBox: return "frame";
    case K::Image: return "plate";
    }
    return "";
}

std::string Taken(std::ostringstream& s)
{
    std::string text = s.str();
    // str({}) empties the text but keeps the state flags, so clear() is needed too: a stream left
    // in a failed state would drop later writes.
    s.str({});
    s.clear();
    return text;
}

} // namespace

// Out_ and Err_ are declared before Runner_, so they exist when it receives them and are destroyed
// after it; keep that member order. The size_t makes the product unsigned and wide: 769 * 456 * 4
// = 1,402,656 bytes.
TPageSession::TPageSession() : Runner_(Out_, Err_), Rgba_(std::size_t{kPlateWidth} * kPlateHeight * 4, 0)
{
    // Alpha is set here because the black path of Rgba() writes only the three colour bytes.
    for (std::size_t k = 3; k < Rgba_.size(); k += 4) Rgba_[k] = 255;
}

int TPageSession::Run(const std::string& script)
{
    std::istringstream in(script);
    const int status = Runner_.Run(in);
    Output_ = Taken(Out_);
    Problem_ = Taken(Err_);
    while (!Problem_.empty() && Problem_.back() == '\n') Problem_.pop_back();
    return status;
}

bool TPageSession::Action(const std::string& line)
{
    const std::size_t boxes = Runner_.ErrorBoxes().size();
    Problem_.clear();
    // The message arrives through Problem_ here, not through Err_, which is emptied below so that
    // its text can't turn up in a later Run.
    const bool ok = Runner_.RunScriptLine(line, Problem_);
    Output_ = Taken(Out_);
    Taken(Err_);
    // Only growth of the list counts as a new box; if one line takes it from 3 to 5, just the last
    // is kept.
    NewBox_ = Runner_.ErrorBoxes().size() > boxes ? Runner_.ErrorBoxes().back() : std::string();
    return ok;
}

// The result is the rise in Ticks(), not the count of calls: from 120 to 125 gives 5, however many
// calls were made.
std::uint64_t TPageSession::Idle(std::uint64_t calls)
{
    const std::uint64_t before = Runner_.Window().Ticks();
    for (std::uint64_t k = 0; k < calls; ++k) Action("idle");
    return Runner_.Window().Ticks() - before;
}

// The pointer leads into Rgba_, which the next call overwrites in place, so copy the bytes to keep
// a frame.
const std::uint8_t* TPageSession::Rgba()
{
    const ui::SoftBitmap* picture = Runner_.Window().PlatePicture();
    // Before anything is drawn (also after a reset) the plate is black, as the runner's frame.
    if (picture == nullptr || picture->Width() != kPlateWidth || picture->Height() != kPlateHeight) {
        for (std::size_t k = 0; k < Rgba_.size(); k += 4) Rgba_[k] = Rgba_[k + 1] = Rgba_[k + 2] = 0;
        return Rgba_.data();
    }
    const std::uint32_t* p = picture->Pixels().data();
    std::uint8_t* out = Rgba_.data();
    for (std::size_t k = 0, n = picture->Pixels().size(); k < n; ++k, out += 4) {
        // Pixels hold red in bits 16 to 23, green in 8 to 15 and blue lowest: 0xFF3050A0 becomes
        // 0x30, 0x50, 0xA0, 255. Shifting makes this independent of byte order.
        out[0] = static_cast<std::uint8_t>(p[k] >> 16);
        out[1] = static_cast<std::uint8_t>(p[k] >> 8);
        out[2] = static_cast<std::uint8_t>(p[k]);
        out[3] = 255;
    }
    return Rgba_.data();
}

std::string TPageSession::LayoutJson()
{
    std::string s = "{\"Caption\":" + ui::JsonString(facsSteer::kWindow.Caption) +
                    ",\"Width\":" + std::to_string(facsSteer::kWindow.OuterWidth) +
                    ",\"Height\":" + std::to_string(facsSteer::kWindow.OuterHeight) +
                    ",\"Color\":" + std::to_string(facsSteer::kWindow.Color) + ",\"Controls\":[";
    bool first = true;
    for (const facsSteer::TControlSpec& c : facsSteer::Layout()) {
        if (!first) s += ",";
        first = false;
        // Names and captions go through JsonString for escaping; the kind is a fixed word from
        // KindName and can stand between bare quotes.
        s += "{\"Name\":" + ui::JsonString(c.Name) + ",\"Kind\":\"" + KindName(c.Kind) +
             "\",\"Left\":" + std::to_string(c.Left) + ",\"Top\":" + std::to_string(c.Top) +
             ",\"Width\":" + std::to_string(c.Width) + ",\"Height\":" + std::to_string(c.Height) +
             ",\"Caption\":" + ui::JsonString(c.Caption) + ",\"Min\":" + std::to_string(c.Min) +
             ",\"Max\":" + std::to_string(c.Max) + ",\"Position\":" + std::to_string(c.Position) +
             ",\"PageSize\":" + std::to_string(c.PageSize) + ",\"LargeStep\":" + std::to_string(c.LargeStep) +
             ",\"Checked\":" + (c.Checked ? "true" : "false") + ",\"TabOrder\":" + std::to_string(c.TabOrder) +
             ",\"Title\":" + ui::JsonString(facsSteer::PersonCaption(c)) + "}";
    }
    return s + "]}";
}

std::string TPageSession::PanelJson()
{
    ui::HeadlessWindow& window = Runner_.Window();
    ui::HeadlessControls& controls = window.Controls();
    facsSteer::TMovePlate& plate = window.World();
    std::string s = "{\"Ticks\":" + std::to_string(window.Ticks()) +
                    ",\"Paused\":" + std::to_string(int{plate.World.Paused}) +
                    ",\"WindowColor\":" + std::to_string(plate.Form.Color()) +
                    ",\"ForceSign\":" + std::to_string(plate.World.ForceSign) +
                    ",\"MouseX\":" + std::to_string(plate.World.MouseX) +
                    ",\"MouseY\":" + std::to_string(plate.World.MouseY) + ",\"Labels\":{";
    const char* comma = "";
    // The lambda holds comma by reference: empty for an object's first field, "," after it.
    const auto field = [&](const std::string& name, const std::string& value) {
        s.append(comma).append(ui::JsonString(name)).append(":").append(value);
        comma = ",";
    };
    for (const auto& [name, label] : controls.Labels) field(name, ui::JsonString(label->Text));
    s += "},\"Values\":{";
    // Values is a new object, so the separator starts empty again; otherwise it would open with a
    // comma and be invalid JSON.
    comma = "";
    // Three maps share this one object, so a name used in two of them would give a duplicate key.
    // Bars and check boxes become numbers, edits strings.
    for (const auto& [name, bar] : controls.ScrollBars) field(name, std::to_string(bar->Position()));
    for (const auto& [name, box] : controls.CheckBoxes) field(name, box->Checked() ? "1" : "0");
    for (const auto& [name, edit] : controls.Edits) field(name, ui::JsonString(edit->Text()));
    return s + "}}";
}

} // namespace web
