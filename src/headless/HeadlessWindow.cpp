/*
 * Plays the part of the message loop for calls that name a control. A setter first checks the name
 * and kind, then has the world draw any picture still due, and only then changes the control, so
 * that picture shows the state before the change. The Restore functions write a value alone,
 * without those checks or a handler.
 */
#include "HeadlessWindow.h"

namespace ui {

HeadlessWindow::HeadlessWindow()
{
    // OnError is read when an error arrives, so a callback set after construction is still used;
    // with none set, the message is dropped.
    Controls_.Form_.OnError = [this](const std::string& message) {
        if (OnError) OnError(message);
    };
    Plate_ = std::make_unique<facsSteer::TMovePlate>(Controls_);
    // Nobody watches: a tick's picture is drawn when the plate is looked at or drawn on.
    Plate_->DrawEveryTick = false;
    Plate_->FormCreate();
}

HeadlessWindow::~HeadlessWindow()
{
    // Runs while world and controls both exist. Plate_ is declared after Controls_ and so is
    // destroyed before the controls it refers to.
    Plate_->FormDestroy();
}

void HeadlessWindow::Reset()
{
    // Must come before Restart, which expects the controls as laid out.
    Controls_.Restore();
    Plate_->Restart();
}

namespace {

// Whether the layout has a control of that name and kind: names come from scripts.
bool Named(std::string_view name, facsSteer::TControlKind kind)
{
    const auto* spec = facsSteer::FindControl(name);
    return spec != nullptr && spec->Kind == kind;
}

} // namespace

HeadlessWindow::Result HeadlessWindow::SetEdit(std::string_view name, const std::string& text)
{
    if (!Named(name, facsSteer::TControlKind::Edit)) return Result::NoSuchControl;
    Plate_->FinishFrame();
    facsSteer::ControlNamed(Controls_.Edits, name).SetText(text);
    return Result::Done;
}

HeadlessWindow::Result HeadlessWindow::Click(std::string_view name)
{
    const auto* spec = facsSteer::FindControl(name);
    if (spec == nullptr || spec->Kind != facsSteer::TControlKind::Button) return Result::NoSuchControl;
    Plate_->Perform(spec->Handler);
    return Result::Done;
}

HeadlessWindow::Result HeadlessWindow::SetSlider(std::string_view name, std::int64_t position)
{
    if (!Named(name, facsSteer::TControlKind::ScrollBar)) return Result::NoSuchControl;
    auto& bar = facsSteer::ControlNamed(Controls_.ScrollBars, name);
    // Compared in 64 bits before the narrowing cast below: 4294967301 is refused here, whereas
    // cast first it would become 5. Both ends of the range are allowed.
    if (position < bar.Min || position > bar.Max) return Result::OutOfRange;
    // An unchanged position counts as done, but runs no handler.
    if (position == bar.Position()) return Result::Done;
    Plate_->FinishFrame();
    bar.SetPosition(static_cast<std::int32_t>(position));
    // Comes after SetPosition, so the handler finds the new value. FindControl cannot return null
    // here, since Named has already found the name.
    Plate_->Perform(facsSteer::FindControl(name)->Handler);
    return Result::Done;
}

HeadlessWindow::Result HeadlessWindow::SetCheck(std::string_view name, bool ticked)
{
    if (!Named(name, facsSteer::TControlKind::CheckBox)) return Result::NoSuchControl;
    Plate_->FinishFrame();
    facsSteer::ControlNamed(Controls_.CheckBoxes, name).SetChecked(ticked);
    return Result::Done;
}

void HeadlessWindow::MovePointer(std::int32_t x, std::int32_t y)
{
    Plate_->FinishFrame();
    Plate_->ImagePaintMouseMove(x, y);
}

void HeadlessWindow::ClickPlate()
{
    Plate_->Perform(&facsSteer::TMovePlate::ImagePaintClick);
}

void HeadlessWindow::Idle(std::uint64_t calls)
{
    for (std::uint64_t i = 0; i < calls; ++i) {
        bool done = true;
        // A false result ends the whole run: if the third of five calls gives it, the last two are
        // never made.
        if (!Ticking_.IdleCall(*Plate_, done)) return;
    }
}

void HeadlessWindow::Step(std::uint64_t count)
{
    for (std::uint64_t i = 0; i < count; ++i)
        if (!Ticking_.Step(*Plate_)) return;
}

const SoftBitmap* HeadlessWindow::PlatePicture() const
{
    // Has to precede Picture, since a picture still due has not been handed to the plate yet.
    Plate_->FinishFrame();
    return facsSteer::ControlNamed(Controls_.Images, "ImagePaint").Picture();
}

void HeadlessWindow::RestoreSlider(std::string_view name, std::int32_t position)
{
    facsSteer::ControlNamed(Controls_.ScrollBars, name).SetPosition(position);
}

void HeadlessWindow::RestoreCheck(std::string_view name, bool ticked)
{
    facsSteer::ControlNamed(Controls_.CheckBoxes, name).SetChecked(ticked);
}

void HeadlessWindow::RestoreEdit(std::string_view name, const std::string& text)
{
    facsSteer::ControlNamed(Controls_.Edits, name).SetText(text);
}

SoftBitmap& HeadlessWindow::PlateForWriting()
{
    Plate_->FinishFrame();
    auto& image = facsSteer::ControlNamed(Controls_.Images, "ImagePaint");
    // Also guarantees that Picture below is not null, even after ForgetPlate, because Canvas makes
    // the bitmap if needed and resets Blank_.
    image.Canvas(); // the plate's bitmap, as new
    return const_cast<SoftBitmap&>(*image.Picture());
}

void HeadlessWindow::ForgetPlate()
{
    facsSteer::ControlNamed(Controls_.Images, "ImagePaint").Forget();
}

} // namespace ui
