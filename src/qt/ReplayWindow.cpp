/*
 * Carries out the commands of a script on the session's main window, so a replay works the same
 * controls, handlers and ticks as a person does. It keeps no world of its own: the world calls are
 * handed to the main window, while a reset or a load goes through the session so that the observer
 * starts over too. Commands that name a control look it up in the layout table first and answer
 * with a Result. Ticks run in loops that call Pace before each one, and Pace is also where the
 * event loop gets its turn, so Stopped can change there.
 */
#include "ReplayWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QThread>

#include "QtWindow.h"
#include "Session.h"
#include "facsSteer/Layout.h"

namespace ui::qt {

namespace {

// Null both for an unknown name and for a control of another kind. The casts to Qt widget classes
// below depend on this check having passed.
const facsSteer::TControlSpec* Spec(std::string_view name, facsSteer::TControlKind kind)
{
    const auto* spec = facsSteer::FindControl(name);
    return spec != nullptr && spec->Kind == kind ? spec : nullptr;
}

} // namespace

ReplayWindow::ReplayWindow(Session& session) : Session_(session)
{
    Clock_.start();
}

facsSteer::TMovePlate& ReplayWindow::World()
{
    return Session_.Main().World();
}
facsSteer::TControls& ReplayWindow::WorldControls()
{
    return Session_.Main();
}
void ReplayWindow::RestoreSlider(std::string_view name, std::int32_t position)
{
    Session_.Main().RestoreSlider(name, position);
}
void ReplayWindow::RestoreCheck(std::string_view name, bool ticked)
{
    Session_.Main().RestoreCheck(name, ticked);
}
void ReplayWindow::RestoreEdit(std::string_view name, const std::string& text)
{
    Session_.Main().RestoreEdit(name, text);
}
const SoftBitmap* ReplayWindow::PlatePicture() const
{
    return Session_.Main().PlatePicture();
}
SoftBitmap& ReplayWindow::PlateForWriting()
{
    return Session_.Main().PlateForWriting();
}
void ReplayWindow::ForgetPlate()
{
    Session_.Main().ForgetPlate();
}

TTickDriver& ReplayWindow::Ticking()
{
    return Session_.Main().Ticking();
}

ReplayWindow::Result ReplayWindow::SetEdit(std::string_view name, const std::string& text)
{
    if (Spec(name, facsSteer::TControlKind::Edit) == nullptr) return Result::NoSuchControl;
    static_cast<QLineEdit*>(Session_.Main().Control(std::string(name)))->setText(QString::fromStdString(text));
    return Result::Done;
}

ReplayWindow::Result ReplayWindow::Click(std::string_view name)
{
    const auto* spec = Spec(name, facsSteer::TControlKind::Button);
    if (spec == nullptr) return Result::NoSuchControl;
    // The handler from the layout table is run directly; no button widget is pressed.
    Session_.Main().Perform(spec->Handler);
    return Result::Done;
}

ReplayWindow::Result ReplayWindow::SetSlider(std::string_view name, std::int64_t position)
{
    const auto* spec = Spec(name, facsSteer::TControlKind::ScrollBar);
    if (spec == nullptr) return Result::NoSuchControl;
    // Checked on the 64-bit value, before it is narrowed to int. Qt would otherwise quietly move
    // an outside position to the nearest end of the bar.
    if (position < spec->Min || position > spec->Max) return Result::OutOfRange;
    // The bar runs its change handler when the position changes, as a person's move does.
    static_cast<QScrollBar*>(Session_.Main().Control(std::string(name)))->setValue(static_cast<int>(position));
    return Result::Done;
}

ReplayWindow::Result ReplayWindow::SetCheck(std::string_view name, bool ticked)
{
    if (Spec(name, facsSteer::TControlKind::CheckBox) == nullptr) return Result::NoSuchControl;
    static_cast<QCheckBox*>(Session_.Main().Control(std::string(name)))->setChecked(ticked);
    return Result::Done;
}

void ReplayWindow::MovePointer(std::int32_t x, std::int32_t y)
{
    World().ImagePaintMouseMove(x, y);
}

void ReplayWindow::ClickPlate()
{
    Session_.Main().Perform(&facsSteer::TMovePlate::ImagePaintClick);
}

void ReplayWindow::Pace()
{
    const int limit = Session_.Main().TickLimit();
    std::int64_t now = Clock_.elapsed();
    // The windows repaint and the person's keys are heard every few milliseconds.
    if (limit > 0 || now - LastEvents_ >= 10) {
        // With a limit, events are handled before each tick; without one, at most once in 10 ms,
        // so that full speed is not spent on repainting.
        QApplication::processEvents();
        LastEvents_ = now;
    }
    if (limit <= 0) return;
    // Handling events can set Stopped, hence the test on each round. processEvents returns early
    // when nothing is pending, so the rest is slept in pieces of at most 5 ms to keep the keys
    // responsive.
    while (!Stopped && (now = Clock_.elapsed()) < NextDue_) {
        QApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(NextDue_ - now));
        const std::int64_t wait = std::min<std::int64_t>(NextDue_ - Clock_.elapsed(), 5);
        if (wait > 0) QThread::msleep(static_cast<unsigned long>(wait));
    }
    const std::int64_t period = 1000 / limit, at = Clock_.elapsed();
    // With a limit of 50 the period is 20 ms. If 100 was due and it is now 103, the next is due at
    // 120, so small delays do not add up; if it is now 130, it is due at 150 and the missed beat
    // is not made up.
    NextDue_ = NextDue_ + period < at ? at + period : NextDue_ + period; // a late call starts the beat anew
}

void ReplayWindow::Idle(std::uint64_t calls)
{
    // A stop heard inside Pace ends the loop at its next test, after one more call. Stopped is not
    // cleared here, so later Idle and Step commands then do nothing.
    for (std::uint64_t i = 0; i < calls && !Stopped; ++i) {
        Pace();
        if (!Session_.Main().IdleCall()) return;
    }
}

void ReplayWindow::Step(std::uint64_t count)
{
    for (std::uint64_t i = 0; i < count && !Stopped; ++i) {
        Pace();
        if (!Session_.Main().Step()) return;
    }
}

void ReplayWindow::Reset()
{
    Session_.NewWorld();
}

void ReplayWindow::Loaded()
{
    Session_.WorldReplaced();
}

} // namespace ui::qt
