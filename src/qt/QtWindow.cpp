/*
 * Turns the layout table into Qt widgets, connects them to the simulation module and lets a timer
 * drive its ticks. A click or slider move is recorded first, then goes through Dispatch to the
 * module, which wakes the timer; the timer calls OnIdle until the module reports that it is done.
 * Restoring a control from code takes another path, which neither records nor runs handlers.
 * Changes_ counts what alters the world besides ticks. The widgets must exist before the module is
 * created, and the module goes before they do.
 */
#include "QtWindow.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>

#include "PanelFont.h"
#include "PlateWidget.h"
#include "headless/SoftBitmap.h"
#include "script/ScriptLines.h"

namespace ui::qt {

namespace {

// The lowest byte is red, then green, then blue: 0xFF8040 gives red 0x40, green 0x80 and blue
// 0xFF.
QColor ToQColor(rtl::TColor c)
{
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// Reacts to the release of any mouse button over it, never to the keyboard.
class MouseUpButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    std::function<void()> OnMouseUp;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            QPushButton::mousePressEvent(event);
        else
            event->accept(); // keep the release of right and middle buttons for this button
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton) QPushButton::mouseReleaseEvent(event);
        // The button that took the press also gets the release when the pointer has left it, so
        // the position is checked: dragging off before letting go cancels the action.
        if (rect().contains(event->position().toPoint()) && OnMouseUp) OnMouseUp();
    }
};

// Keys move it as a horizontal scroll bar of the platform does: Right and Down one step up,
// Left and Up one step down, PageDown and PageUp by the large step, Home and End to the
// ends. (Qt's own bar turns Right and Left the other way.)
class PanelScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Arrow keys may carry the keypad flag, so that one is ignored; with Ctrl, Shift or Alt
        // held the key is left to Qt.
        if (event->modifiers() & ~Qt::KeypadModifier) {
            QScrollBar::keyPressEvent(event);
            return;
        }
        // triggerAction also emits actionTriggered, so the page keys pass through the large-step
        // correction connected in Build.
        switch (event->key()) {
        case Qt::Key_Right:
        case Qt::Key_Down: triggerAction(SliderSingleStepAdd); break;
        case Qt::Key_Left:
        case Qt::Key_Up: triggerAction(SliderSingleStepSub); break;
        case Qt::Key_PageDown: triggerAction(SliderPageStepAdd); break;
        case Qt::Key_PageUp: triggerAction(SliderPageStepSub); break;
        case Qt::Key_Home: triggerAction(SliderToMinimum); break;
        case Qt::Key_End: triggerAction(SliderToMaximum); break;
        default: QScrollBar::keyPressEvent(event); return;
        }
        event->accept();
    }
};

} // namespace

QtWindow::QtWindow()
{
    ErrorBox = [](QWidget* parent, const QString& message) {
        QMessageBox::critical(parent, QStringLiteral("MovePlate"), message);
    };
    setWindowTitle(QString::fromUtf8(facsSteer::kWindow.Caption.data(),
                                     static_cast<qsizetype>(facsSteer::kWindow.Caption.size())));
    setAutoFillBackground(true);
    setFont(PanelFont(10));
    SetColor(facsSteer::kWindow.Color);
    // A first guess without a frame; FitOuterSize takes the frame off once the window is shown.
    resize(facsSteer::kWindow.OuterWidth, facsSteer::kWindow.OuterHeight);
    Build();
    IdleTimer_ = new QTimer(this);
    IdleTimer_->setInterval(0);
    connect(IdleTimer_, &QTimer::timeout, this, [this] { OnIdle(); });
    // The module reaches its controls through this window, so Build has to be done by now.
    Plate_ = std::make_unique<facsSteer::TMovePlate>(*this);
    Plate_->FormCreate();
    // Handlers are connected only now, so nothing fires while the window is being built.
    // What a person does is also told to the action recorder, when one listens.
    for (const auto& spec : facsSteer::Layout()) {
        QWidget* w = Widgets_.at(std::string(spec.Name));
        const facsSteer::THandler handler = spec.Handler;
        const std::string name(spec.Name);
        if (spec.Kind == facsSteer::TControlKind::ScrollBar)
            connect(static_cast<QScrollBar*>(w), &QScrollBar::valueChanged, this, [this, handler, name](int value) {
                // Recorded before the handler runs, so the line carries the tick count at which
                // the person acted. The same order holds for the buttons and the plate.
                Record(lines::Slider(name, value));
                Dispatch(handler);
            });
        else if (spec.Kind == facsSteer::TControlKind::Button && spec.Event == facsSteer::TEventKind::MouseUp)
            static_cast<MouseUpButton*>(w)->OnMouseUp = [this, handler, name] {
                Record(lines::Click(name));
                Dispatch(handler);
            };
        else if (spec.Kind == facsSteer::TControlKind::Button)
            connect(static_cast<QPushButton*>(w), &QPushButton::clicked, this, [this, handler, name] {
                Record(lines::Click(name));
                Dispatch(handler);
            });
        else if (spec.Kind == facsSteer::TControlKind::CheckBox)
            connect(static_cast<QCheckBox*>(w), &QCheckBox::toggled, this,
                    [this, name](bool on) { Record(lines::Check(name, on)); });
        else if (spec.Kind == facsSteer::TControlKind::Edit)
            connect(static_cast<QLineEdit*>(w), &QLineEdit::textEdited, this, [this, name](const QString& text) {
                // textEdited comes only from typing, not from setText, so text put back by
                // RestoreEdit is not recorded.
                if (Recorder != nullptr) Recorder->Edit(name, text.toStdString());
            });
    }
    PlateView_->OnMove = [this](int x, int y) {
        // Moves skip Dispatch: they do not count as a change and do not wake the idle timer.
        if (Recorder != nullptr) Recorder->Move(x, y, Plate_->Ticks);
        Plate_->ImagePaintMouseMove(x, y);
    };
    PlateView_->OnClick = [this] {
        Record(lines::PlateClick());
        Dispatch(&facsSteer::TMovePlate::ImagePaintClick);
    };
    WakeIdle();
}

QtWindow::~QtWindow()
{
    // No tick may reach a module that is being taken down, so the timer stops first; the module
    // then ends while its controls still exist.
    IdleTimer_->stop();
    Plate_->FormDestroy();
    Plate_.reset();
}

// Makes one widget for each table entry, in table order. Each goes into Widgets_ by name, and
// labels, scroll bars, check boxes and edits also get a wrapper through which the module sees
// them.
void QtWindow::Build()
{
    using K = facsSteer::TControlKind;
    const QFont labelFont = PanelFont(11);
    // Shared by every window's check boxes, for the life of the program (a style must outlive
    // the widgets that use it).
    static QStyle* const checkStyle = new PanelCheckBoxStyle;
    QPalette white = palette();
    white.setColor(QPalette::WindowText, Qt::white);
    std::vector<std::pair<std::int32_t, QWidget*>> tabOrder;
    for (const auto& spec : facsSteer::Layout()) {
        const QString caption = QString::fromUtf8(spec.Caption.data(), static_cast<qsizetype>(spec.Caption.size()));
        const std::string name(spec.Name);
        QWidget* w = nullptr;
        switch (spec.Kind) {
        case K::Label: {
            auto* label = new QLabel(caption, this);
            label->setFont(labelFont);
            label->setPalette(white);
            Labels_.emplace(name, std::make_unique<QtLabel>(label));
            w = label;
            break;
        }
        case K::ScrollBar: {
            auto* bar = new PanelScrollBar(Qt::Horizontal, this);
            // The range goes before the value, because Qt clips a value to the current range:
            // under the default 0 to 99, a position of 150 would end up as 99.
            bar->setRange(spec.Min, spec.Max);
            bar->setValue(spec.Position);
            bar->setSingleStep(1);
            // Qt sizes the thumb by the page step and pages by it too: the page size shapes
            // the thumb, and a page action is turned into a move by the large step.
            bar->setPageStep(spec.PageSize);
            const std::int32_t large = spec.LargeStep;
            // Qt emits this signal after moving the slider position but before taking it over as
            // the value, so the position can still be replaced. With value 100, page size 10 and
            // large step 25, Qt proposes 110 and this makes it 125; setSliderPosition keeps it
            // within the range.
            connect(bar, &QAbstractSlider::actionTriggered, bar, [bar, large](int action) {
                if (action == QAbstractSlider::SliderPageStepAdd) bar->setSliderPosition(bar->value() + large);
                if (action == QAbstractSlider::SliderPageStepSub) bar->setSliderPosition(bar->value() - large);
            });
            bar->setFocusPolicy(Qt::StrongFocus); // a tab stop, worked by the arrow keys as well
            ScrollBars_.emplace(name, std::make_unique<QtScrollBar>(bar));
            w = bar;
            break;
        }
        case K::Button:
            // The constructor casts to MouseUpButton under this same condition, so the two tests
            // must stay alike.
            w = spec.Event == facsSteer::TEventKind::MouseUp ? new MouseUpButton(caption, this)
                                                             : new QPushButton(caption, this);
            break;
        case K::CheckBox: {
            auto* box = new QCheckBox(caption, this);
            box->setChecked(spec.Checked);
            box->setFont(labelFont);
            box->setStyle(checkStyle);
            box->setPalette(white);
            CheckBoxes_.emplace(name, std::make_unique<QtCheckBox>(box));
            w = box;
            break;
        }
        case K::Edit: {
            auto* edit = new QLineEdit(caption, this);
            Edits_.emplace(name, std::make_unique<QtEdit>(edit));
            w = edit;
            break;
        }
        case K::GroupBox: {
            auto* frame = new QGroupBox(this);
            frame->setFont(labelFont);
            w = frame;
            break;
        }
        case K::Image:
            // The plate is a child of its frame, so its position counts from the frame's corner,
            // and the frame must come earlier in the table: at() throws when it is not there yet.
            PlateView_ = new PlateWidget(spec, Widgets_.at(std::string(facsSteer::kWindow.PlateFrame)));
            w = PlateView_;
            break;
        }
        if (spec.Kind != K::Image) w->setGeometry(spec.Left, spec.Top, spec.Width, spec.Height);
        // The text decides a label's size; of the table's geometry only the position remains.
        if (spec.Kind == K::Label) static_cast<QLabel*>(w)->adjustSize();
        w->setObjectName(QString::fromStdString(name));
        // A negative TabOrder keeps the control out of the tab chain and away from keyboard focus.
        if (spec.TabOrder >= 0)
            tabOrder.emplace_back(spec.TabOrder, w);
        else
            w->setFocusPolicy(Qt::NoFocus);
        Widgets_.emplace(name, w);
    }
    std::sort(tabOrder.begin(), tabOrder.end());
    // Links neighbours in sorted order: controls numbered 3, 1 and 2 give the links 1 to 2 and 2
    // to 3.
    for (std::size_t i = 1; i < tabOrder.size(); ++i) setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);
}

QWidget* QtWindow::Control(const std::string& name) const
{
    const auto it = Widgets_.find(name);
    return it == Widgets_.end() ? nullptr : it->second;
}

facsSteer::TLabel& QtWindow::Label(std::string_view name)
{
    return facsSteer::ControlNamed(Labels_, name);
}
facsSteer::TScrollBar& QtWindow::ScrollBar(std::string_view name)
{
    return facsSteer::ControlNamed(ScrollBars_, name);
}
facsSteer::TCheckBox& QtWindow::CheckBox(std::string_view name)
{
    return facsSteer::ControlNamed(CheckBoxes_, name);
}
facsSteer::TEdit& QtWindow::Edit(std::string_view name)
{
    return facsSteer::ControlNamed(Edits_, name);
}

facsSteer::TImage& QtWindow::Image(std::string_view name)
{
    // The layout has one plate, so another name is a programming error and throws.
    if (name != facsSteer::kWindow.Plate) throw std::logic_error("no image " + std::string(name));
    return *PlateView_;
}

void QtWindow::SetColor(rtl::TColor color)
{
    Colour_ = color;
    QPalette p = palette();
    p.setColor(QPalette::Window, ToQColor(color));
    setPalette(p);
}

void QtWindow::ShowError(const std::string& message)
{
    // The box runs its own event loop; no tick may run until it is dismissed.
    const bool ticking = IdleTimer_->isActive();
    IdleTimer_->stop();
    if (ErrorBox) ErrorBox(this, QString::fromStdString(message));
    // Restarted only if it ran before, so a paused window, or one whose ticks a replay drives,
    // stays stopped.
    if (ticking) IdleTimer_->start();
}

QMargins QtWindow::FrameMargins() const
{
    // The width of the frame on each side: an outer left edge at 100 and an inner one at 108 give
    // 8. Without a frame all four are 0.
    const QRect outer = frameGeometry(), inner = geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

void QtWindow::FitOuterSize()
{
    const QMargins frame = FrameMargins();
    // Noted before resizing, because the resize sends an event back through event(), which would
    // otherwise see a new frame and fit again.
    FittedFrame_ = frame;
    resize(facsSteer::kWindow.OuterWidth - frame.left() - frame.right(),
           facsSteer::kWindow.OuterHeight - frame.top() - frame.bottom());
}

bool QtWindow::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    // A window manager frames the window some time after it is shown (and may change the
    // frame later): the outer size follows the frame it reports.
    if (isVisible() &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
         event->type() == QEvent::WindowStateChange || event->type() == QEvent::Show) &&
        FrameMargins() != FittedFrame_ && !isMaximized() && !isFullScreen())
        FitOuterSize();
    return handled;
}

void QtWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (Closed) Closed();
}

void QtWindow::RestoreSlider(std::string_view name, std::int32_t position)
{
    QtScrollBar& control = facsSteer::ControlNamed(ScrollBars_, name);
    {
        // With signals blocked the change is neither recorded nor handled. The wrapper does not
        // hear it either, so Written() has to be called afterwards.
        const QSignalBlocker quiet(control.Widget);
        control.Widget->setValue(position);
    }
    control.Written();
}

void QtWindow::RestoreCheck(std::string_view name, bool ticked)
{
    QtCheckBox& control = facsSteer::ControlNamed(CheckBoxes_, name);
    {
        const QSignalBlocker quiet(control.Widget);
        control.Widget->setChecked(ticked);
    }
    control.Written();
}

void QtWindow::RestoreEdit(std::string_view name, const std::string& text)
{
    QtEdit& control = facsSteer::ControlNamed(Edits_, name);
    control.Widget->setText(QString::fromStdString(text));
    control.Written();
}

const SoftBitmap* QtWindow::PlatePicture() const
{
    return PlateView_->Picture();
}

SoftBitmap& QtWindow::PlateForWriting()
{
    // Canvas() creates the picture if there is none, so the pointer below is not null. update()
    // only schedules a paint, which comes after the caller has written its pixels.
    PlateView_->Canvas();
    PlateView_->update();
    return const_cast<SoftBitmap&>(*PlateView_->Picture());
}

void QtWindow::ForgetPlate()
{
    PlateView_->Forget();
}

void QtWindow::SetTickLimit(int perSecond)
{
    TickLimit_ = std::max(0, perSecond);
    IdleTimer_->setTimerType(Qt::PreciseTimer);
    // Rounds to whole milliseconds: 60 a second gives 17 ms. Limits too high for that, such as
    // 5000, stay at 1 ms, since 0 would mean no limit.
    IdleTimer_->setInterval(TickLimit_ == 0 ? 0 : std::max(1, static_cast<int>(1000.0 / TickLimit_ + 0.5)));
}

void QtWindow::Record(const std::string& line)
{
    if (Recorder != nullptr) Recorder->Action(line, Plate_->Ticks);
}

bool QtWindow::Step()
{
    // The recorder gets the tick count from before the step.
    if (Recorder != nullptr) Recorder->Step(Plate_->Ticks);
    ++Changes_;
    return Ticking_.Step(*Plate_);
}

void QtWindow::NewWorld()
{
    // Told first, while Ticks still belongs to the old world.
    if (Recorder != nullptr) Recorder->Reset(Plate_->Ticks);
    using K = facsSteer::TControlKind;
    // Controls go back to their table values silently, so no handler acts on the world about to be
    // discarded. Buttons and group boxes hold nothing to restore.
    for (const auto& spec : facsSteer::Layout()) {
        switch (spec.Kind) {
        case K::Label: facsSteer::ControlNamed(Labels_, spec.Name).SetCaption(std::string(spec.Caption)); break;
        case K::ScrollBar: RestoreSlider(spec.Name, spec.Position); break;
        case K::CheckBox: RestoreCheck(spec.Name, spec.Checked); break;
        case K::Edit: RestoreEdit(spec.Name, std::string(spec.Caption)); break;
        case K::Image: ForgetPlate(); break;
        case K::Button:
        case K::GroupBox: break;
        }
    }
    SetColor(facsSteer::kWindow.Color);
    ++Changes_;
    Plate_->Restart();
    WakeIdle();
}

void QtWindow::WorldReplaced()
{
    ++Changes_;
    PlateView_->update();
    WakeIdle();
}

bool QtWindow::IdleRunning() const
{
    return IdleTimer_->isActive();
}

void QtWindow::Dispatch(facsSteer::THandler handler)
{
    using M = facsSteer::TMovePlate;
    const bool populationCommand = handler == &M::Button_CreateClick || handler == &M::ButtonCreateBClick ||
                                   handler == &M::ButtonCreateYClick || handler == &M::Button_DeleteClick ||
                                   handler == &M::ImagePaintClick;
    // Read before the handler runs, since the handler may add or remove agents. A create command
    // with no agents present begins a population; the next one, with 50 there, does not.
    const bool empty = Plate_->Agents->Count() == 0;
    ++Changes_;
    Plate_->Perform(handler);
    if (populationCommand && empty && PopulationBegun) PopulationBegun();
    // The handler may have ended a pause. If not, the next idle call reports done and the timer
    // stops again.
    WakeIdle();
}

void QtWindow::WakeIdle()
{
    // Starting a running timer would begin its interval anew: at 2 ticks a second, slider changes
    // every 100 ms would hold off the tick for as long as they went on.
    if (OwnIdle_ && !IdleTimer_->isActive()) IdleTimer_->start();
}

void QtWindow::SetOwnIdle(bool own)
{
    OwnIdle_ = own;
    if (own)
        WakeIdle();
    else
        IdleTimer_->stop();
}

bool QtWindow::OnIdle()
{
    bool done = true;
    // The module sets done to false when it wants another call; otherwise the timer rests until
    // WakeIdle. The result serves callers of IdleCall, as the timer ignores it.
    const bool go = Ticking_.IdleCall(*Plate_, done);
    if (done) IdleTimer_->stop();
    return go;
}

} // namespace ui::qt
