// The window under Qt's offscreen platform: layout, every control's handler, the error box.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTimer>
#include <QtTest>
#include <set>

#include "facsSteer/Layout.h"
#include "qt/PanelFont.h"
#include "qt/PlateWidget.h"
#include "qt/QtWindow.h"
#include "rtl/Random.h"

using ui::qt::QtWindow;

// Builds a fresh window for each test and works its real widgets by mouse, keys and slider
// actions. Results are read on two sides: what the widgets show, and what the plate, its settings
// and its random seed hold. The expected geometry, ranges and captions come from the layout table,
// so the data-driven tests follow that table when it changes. Tests that compare a picture or
// expect an immediate redraw pause the window first, because its idle ticks would otherwise change
// the plate between two readings.
class QtWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QtWindow> w;

    // The cast is unchecked, so the name has to belong to a label.
    QString LabelText(const char* name) { return static_cast<QLabel*>(w->Control(name))->text(); }
    // T has to be the control's real widget class, since static_cast does not test it.
    template <class T> T* Get(const char* name) { return static_cast<T*>(w->Control(name)); }

    // The width of the ink of `text` drawn in `font`: from its leftmost to its rightmost lit column.
    static int InkWidth(const QFont& font, const QString& text)
    {
        // The text starts at x = 20 in a 400-pixel image, so ink is measured correctly up to 380
        // pixels; anything longer would be cut at the edge.
        QImage image(400, 40, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(20, 28, text);
        painter.end();
        // Start values that any lit pixel replaces: left begins past the last column and right
        // before the first.
        int left = image.width(), right = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) > 64) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        // Both end columns count: ink from column 20 to column 59 gives 59 - 20 + 1 = 40. With no
        // lit pixel, right is still -1 and the width is 0.
        return right < left ? 0 : right - left + 1;
    }

    // What a message box showed. The defaults, no icon and -1 buttons, remain if no box opened, so
    // a test that expects one fails on them.
    struct BoxSeen {
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int buttons = -1;
    };

    // Runs `action`, closing the modal box it opens; returns what the box showed.
    BoxSeen CaptureBox(const std::function<void()>& action)
    {
        BoxSeen seen;
        // Posted before the action runs, because a modal box keeps the action from returning until
        // it is closed. The timer then fires inside the box's own event loop.
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            // Read before the click below, which closes the box.
            seen = {box->text(), box->icon(), static_cast<int>(box->buttons().size())};
            box->buttons().first()->click();
        });
        action();
        return seen;
    }

private slots:
    void init()
    {
        // A new window for each test function and data row, so positions, agents and the random
        // seed start afresh.
        w = std::make_unique<QtWindow>();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }
    void cleanup() { w.reset(); }

    // Keys on a focused slider move it as the platform's horizontal scroll bars do; the
    // change handler runs and the value label follows. "Anlager Dist. Rot": 5 .. 200 from 75,
    // large step 5.
    void sliderKeys_data()
    {
        // The key travels as an int, and QFETCH has to name the same type as the column.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");
        QTest::newRow("Right") << int(Qt::Key_Right) << 76;
        QTest::newRow("Left") << int(Qt::Key_Left) << 74;
        QTest::newRow("Down") << int(Qt::Key_Down) << 76;
        QTest::newRow("Up") << int(Qt::Key_Up) << 74;
        // A page key moves by the large step, 75 + 5 = 80, and not by the page size, which only
        // shapes the thumb.
        QTest::newRow("PageDown") << int(Qt::Key_PageDown) << 80;
        QTest::newRow("PageUp") << int(Qt::Key_PageUp) << 70;
        QTest::newRow("Home") << int(Qt::Key_Home) << 5;
        QTest::newRow("End") << int(Qt::Key_End) << 200;
    }
    void sliderKeys()
    {
        QFETCH(int, key);
        QFETCH(int, expected);
        auto* bar = Get<QScrollBar>("ScrollBar_DistRot");
        bar->setFocus();
        // The expected values in the table are counted from 75, so the start is checked before the
        // key is sent.
        QCOMPARE(bar->value(), 75);
        QTest::keyClick(bar, static_cast<Qt::Key>(key));
        QCOMPARE(bar->value(), expected);
        QCOMPARE(LabelText("LabelDistRed"), QString::number(expected));
    }

    void layout_data()
    {
        QTest::addColumn<QString>("name");
        // One row per control. The name is passed with its length, so it need not end in a null
        // character.
        for (const auto& spec : facsSteer::Layout())
            QTest::newRow(std::string(spec.Name).c_str())
                << QString::fromUtf8(spec.Name.data(), static_cast<qsizetype>(spec.Name.size()));
    }
    void layout()
    {
        QFETCH(QString, name);
        // Dereferenced without a test, because the name came from the same layout table.
        const auto& spec = *facsSteer::FindControl(name.toStdString());
        QWidget* c = w->Control(name.toStdString());
        QVERIFY(c != nullptr);
        // The position is relative to the parent widget, which for the image is the group box and
        // not the window.
        QCOMPARE(c->pos(), QPoint(spec.Left, spec.Top));
        // A label's size follows its text, so only its position is compared.
        if (spec.Kind != facsSteer::TControlKind::Label) QCOMPARE(c->size(), QSize(spec.Width, spec.Height));
        const QString caption = QString::fromUtf8(spec.Caption.data(), static_cast<qsizetype>(spec.Caption.size()));
        switch (spec.Kind) {
        case facsSteer::TControlKind::ScrollBar: {
            auto* bar = static_cast<QScrollBar*>(c);
            QCOMPARE(bar->orientation(), Qt::Horizontal);
            QCOMPARE(bar->minimum(), spec.Min);
            QCOMPARE(bar->maximum(), spec.Max); // the page size never shortens the range
            QCOMPARE(bar->value(), spec.Position);
            QCOMPARE(bar->singleStep(), 1);
            QCOMPARE(bar->pageStep(), spec.PageSize); // shapes the thumb only
            // A click on the track (a page action) moves by the large step.
            const int start = bar->value();
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            QCOMPARE(bar->value(), std::min(start + spec.LargeStep, spec.Max));
            bar->triggerAction(QAbstractSlider::SliderPageStepSub);
            // The way back begins at the clamped value. A slider that was stopped at Max therefore
            // lands one large step below Max, which can be lower than where it started.
            QCOMPARE(bar->value(), std::min(start + spec.LargeStep, spec.Max) - spec.LargeStep);
            break;
        }
        case facsSteer::TControlKind::Button: QCOMPARE(static_cast<QPushButton*>(c)->text(), caption); break;
        case facsSteer::TControlKind::CheckBox:
            QCOMPARE(static_cast<QCheckBox*>(c)->text(), caption);
            QCOMPARE(static_cast<QCheckBox*>(c)->isChecked(), spec.Checked);
            break;
        case facsSteer::TControlKind::Edit: QCOMPARE(static_cast<QLineEdit*>(c)->text(), caption); break;
        case facsSteer::TControlKind::Image: QCOMPARE(c->parentWidget(), w->Control("GroupBox1")); break;
        default: break;
        }
    }

    // Every caption in the layout's font, Tahoma, against the room its control gives it: a
    // label sizes itself to its text; a check box's caption starts after a 13-pixel box and a
    // gap of 4; a button's caption is centred inside its 2-pixel border. What fits there shows
    // whole; only "Verbindungslinien" is wider than its box even in Tahoma, and is cut as the
    // original cuts it.
    void captions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("cutInTahoma");
        using K = facsSteer::TControlKind;
        for (const auto& spec : facsSteer::Layout())
            if (spec.Kind == K::Label || spec.Kind == K::CheckBox || spec.Kind == K::Button)
                QTest::newRow(std::string(spec.Name).c_str())
                    << QString::fromUtf8(spec.Name.data(), static_cast<qsizetype>(spec.Name.size()))
                    << (spec.Name == "CB_Verbind");
    }
    void captions()
    {
        QFETCH(QString, name);
        QFETCH(bool, cutInTahoma);
        // The widths measured below mean something only in this font, so a fallback font fails
        // here first.
        QCOMPARE(ui::qt::PanelFontFamily(), QStringLiteral("Tahoma"));
        const auto& spec = *facsSteer::FindControl(name.toStdString());
        QWidget* c = w->Control(name.toStdString());
        const QString caption = QString::fromUtf8(spec.Caption.data(), static_cast<qsizetype>(spec.Caption.size()));
        // A label is measured by the text it shows now, since handlers write numbers into labels;
        // the other kinds keep their caption.
        const QString text = spec.Kind == facsSteer::TControlKind::Label ? static_cast<QLabel*>(c)->text() : caption;
        const int ink = InkWidth(c->font(), text);
        int room = 0, shown = 0;
        switch (spec.Kind) {
        case facsSteer::TControlKind::Label:
            // The label has sized itself to its text, so the room and the visible width are the
            // same.
            room = shown = c->width();
            QCOMPARE(c->font().pixelSize(), 11);
            break;
        case facsSteer::TControlKind::CheckBox: {
            QStyleOptionButton option;
            // Gives the style the widget's rectangle and state, from which it works out the
            // contents area.
            option.initFrom(c);
            // The room follows from the layout: the width less 13 for the box and 4 for the gap.
            // The visible width on the next line comes from the style, so the two are independent
            // measures.
            room = spec.Width - ui::qt::PanelCheckBoxStyle::kBox - ui::qt::PanelCheckBoxStyle::kGap;
            shown = c->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, c).width();
            QCOMPARE(c->font().pixelSize(), 11);
            break;
        }
        default:
            // Two pixels of border on each side: a button 75 wide leaves 71.
            room = spec.Width - 4;
            shown = c->width() - 4;
            QCOMPARE(c->font().pixelSize(), 10);
            break;
        }
        qInfo("%s: \"%s\" %d px of ink, %d px of room", qPrintable(name), qPrintable(text), ink, room);
        // Checked both ways: a caption marked as cut has to be too wide, and one not marked has to
        // fit.
        QCOMPARE(ink > room, cutInTahoma);
        if (ink <= room) QVERIFY2(ink <= shown, "a caption that fits in Tahoma is cut");
    }

    void startValues()
    {
        QCOMPARE(w->windowTitle(), QString("MovePlate"));
        QCOMPARE(w->Color(), rtl::clr::Black);
        QCOMPARE(w->palette().color(QPalette::Window), QColor(Qt::black));
        // The agent count starts as "0000" and not "0", because no handler has written a number
        // into it yet.
        const std::pair<const char*, const char*> labels[] = {
            {"Label2", "0000"},         {"Label_Radius", "0"},  {"Label_MinDist", "5"},     {"LabelInterakt", "14"},
            {"Label_Sichtfeld", "30"},  {"LabelDistRed", "75"}, {"Lbl_RepelDistRot", "10"}, {"Lbl_RepelDistBlau", "10"},
            {"Lbl_RepelDistGelb", "6"}, {"Lbl_BindRot", "6"},   {"Lbl_BindBlau", "6"},      {"Lbl_BindGelb", "6"}};
        for (const auto& [name, text] : labels) QCOMPARE(LabelText(name), QString(text));
        QCOMPARE(w->Plate().Rand.RandSeed, 0u); // no change handler ran while the window was built
        // Tab order follows the layout.
        std::vector<std::pair<int, QWidget*>> order;
        for (const auto& spec : facsSteer::Layout())
            if (spec.TabOrder >= 0) order.emplace_back(spec.TabOrder, w->Control(std::string(spec.Name)));
        // Pairs sort by their first member, so this is ascending tab order.
        std::sort(order.begin(), order.end());
        std::set<QWidget*> ordered;
        for (const auto& entry : order) ordered.insert(entry.second);
        for (std::size_t i = 1; i < order.size(); ++i) {
            QWidget* next = order[i - 1].second->nextInFocusChain();
            while (!ordered.count(next)) next = next->nextInFocusChain(); // labels and the plate take no focus
            QCOMPARE(next, order[i].second);
        }
    }

    void buttonsReachTheirHandlers()
    {
        QTest::mouseClick(Get<QPushButton>("Button_Create"), Qt::LeftButton);
        QCOMPARE(w->Plate().Agents->Count(), 50);
        QCOMPARE(LabelText("Label2"), QString("50"));
        QTest::mouseClick(Get<QPushButton>("ButtonCreateB"), Qt::LeftButton);
        // The blue and yellow counts start at 90 each: 50 + 90 + 90 = 230.
        QTest::mouseClick(Get<QPushButton>("ButtonCreateY"), Qt::LeftButton);
        QCOMPARE(w->Plate().Agents->Count(), 230);
        QTest::mouseClick(Get<QPushButton>("Button_Delete"), Qt::LeftButton);
        // One deletion takes 100 agents: 230 - 100 = 130.
        QCOMPARE(LabelText("Label2"), QString("130"));

        QTest::mouseClick(Get<QPushButton>("ButtonPause"), Qt::LeftButton);
        QCOMPARE(w->Plate().Paused, 1);
        QCOMPARE(w->palette().color(QPalette::Window), QColor(Qt::red));
        // Polled, because the idle work may stop a little after the click has returned.
        QTRY_VERIFY(!w->IdleRunning()); // paused: no idle work at all
        QTest::mouseClick(Get<QPushButton>("ButtonPause"), Qt::LeftButton);
        QCOMPARE(w->palette().color(QPalette::Window), QColor(Qt::black));
        QVERIFY(w->IdleRunning());

        // The sign starts at 1, so three flips leave it at -1, the value the keyboard check below
        // relies on.
        for (const auto button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
            const int before = w->Plate().ForceSign;
            QTest::mouseClick(Get<QPushButton>("Button2"), button);
            QCOMPARE(w->Plate().ForceSign, -before);
        }
        Get<QPushButton>("Button2")->setFocus();
        // Space on a focused push button makes Qt emit its clicked signal, so an unchanged sign
        // shows that the flip does not hang on that signal.
        QTest::keyClick(Get<QPushButton>("Button2"), Qt::Key_Space);
        QCOMPARE(w->Plate().ForceSign, -1); // the keyboard does not flip it
    }

    void slidersAndCheckBoxes()
    {
        // The pairing can't be read from the names: ScrollBar_DistBlau writes Label_Sichtfeld and
        // ScrollBar_DistGelb writes LabelInterakt.
        const std::pair<const char*, const char*> pairs[] = {{"ScrollBar1", "Label_Radius"},
                                                             {"ScrollBar_MinDist", "Label_MinDist"},
                                                             {"ScrollBar_DistRot", "LabelDistRed"},
                                                             {"ScrollBar_DistBlau", "Label_Sichtfeld"},
                                                             {"ScrollBar_DistGelb", "LabelInterakt"},
                                                             {"SB_RepelDistRot", "Lbl_RepelDistRot"},
                                                             {"SB_RepelDistBlau", "Lbl_RepelDistBlau"},
                                                             {"SB_RepelDistGelb", "Lbl_RepelDistGelb"},
                                                             {"SB_BindRot", "Lbl_BindRot"},
                                                             {"SB_BindBlau", "Lbl_BindBlau"},
                                                             {"SB_BindGelb", "Lbl_BindGelb"}};
        for (const auto& [bar, label] : pairs) {
            auto* s = Get<QScrollBar>(bar);
            // The maximum comes first because ScrollBar1 already stands at its minimum, where a
            // move to the minimum would change nothing and call no handler.
            s->triggerAction(QAbstractSlider::SliderToMaximum);
            QCOMPARE(LabelText(label), QString::number(s->maximum()));
            s->triggerAction(QAbstractSlider::SliderToMinimum);
            QCOMPARE(LabelText(label), QString::number(s->minimum()));
        }
        QCOMPARE(w->Plate().ScrollBar1.Position(), 0);
        Get<QScrollBar>("ScrollBar1")->setValue(120);
        QCOMPARE(w->Plate().ScrollBar1.Position(), 120);

        // Dragging an attachment-distance slider frees every agent once per position passed.
        QTest::mouseClick(Get<QPushButton>("Button_Create"), Qt::LeftButton);
        // Taken after the batch is made, so that only the draws of the drag are counted.
        const std::uint32_t seed = w->Plate().Rand.RandSeed;
        auto* dist = Get<QScrollBar>("ScrollBar_DistGelb");
        dist->setSliderDown(true);
        // The loop above left this slider at its minimum, so each of the three steps changes its
        // value.
        for (int i = 0; i < 3; ++i) dist->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        dist->setSliderDown(false);
        // Three positions, two draws per agent and 50 agents make 300 draws. RandSkip gives the
        // seed that many draws further on.
        QCOMPARE(w->Plate().Rand.RandSeed, rtl::RandSkip(seed, 3 * 2 * 50));

        QTest::mouseClick(Get<QCheckBox>("CheckB_Zellen"), Qt::LeftButton);
        QVERIFY(w->Plate().CheckB_Zellen.Checked());
        QTest::mouseClick(Get<QCheckBox>("CB_Verbind"), Qt::LeftButton);
        // This box starts checked, unlike the others clicked here, so one click turns it off.
        QVERIFY(!w->Plate().CB_Verbind.Checked());
        for (const char* box : {"CB_showRed", "CB_showBlau", "CB_showGelb"}) {
            QTest::mouseClick(Get<QCheckBox>(box), Qt::LeftButton);
            QVERIFY(w->CheckBox(box).Checked());
        }
    }

    // The world reads its settings: each widget writes its setting whenever its value changes,
    // by a person, by the program, or restored without its handler (a load, a reset).
    void settingsFollowTheWidgets()
    {
        // A reference to the live settings, so each check below sees the latest change.
        const facsSteer::TSettings& settings = w->Plate().Settings;
        Get<QScrollBar>("SB_BindBlau")->triggerAction(QAbstractSlider::SliderToMaximum);
        QCOMPARE(settings.Slider("SB_BindBlau").Position(), 10);
        QTest::mouseClick(Get<QCheckBox>("CB_showGelb"), Qt::LeftButton);
        QVERIFY(settings.Check("CB_showGelb").Checked());
        auto* count = Get<QLineEdit>("Edi_NrGelb");
        count->setFocus();
        // Without the selection, the typed digits would be added to the number already in the box.
        count->selectAll();
        QTest::keyClicks(count, "17");
        QCOMPARE(settings.Text("Edi_NrGelb").Text(), std::string("17"));
        w->RestoreSlider("ScrollBar_DistRot", 33);
        w->RestoreCheck("CB_Verbind", false);
        w->RestoreEdit("Edi_NrRed", "8");
        QCOMPARE(settings.Slider("ScrollBar_DistRot").Position(), 33);
        QVERIFY(!settings.Check("CB_Verbind").Checked());
        QCOMPARE(settings.Text("Edi_NrRed").Text(), std::string("8"));
        // Everything changed above has to return to the start values in the layout, which the loop
        // compares by kind of control.
        w->NewWorld();
        for (const facsSteer::TControlSpec* spec : facsSteer::SettingSpecs()) {
            if (spec->Kind == facsSteer::TControlKind::ScrollBar)
                QCOMPARE(settings.Slider(spec->Name).Position(), spec->Position);
            if (spec->Kind == facsSteer::TControlKind::CheckBox)
                QCOMPARE(settings.Check(spec->Name).Checked(), spec->Checked);
            if (spec->Kind == facsSteer::TControlKind::Edit)
                QCOMPARE(settings.Text(spec->Name).Text(), std::string(spec->Caption));
        }
    }

    void errorBoxShowsTheMessage()
    {
        Get<QLineEdit>("Edi_NrRed")->setText("abc");
        // The click does not return while the box is open, so it has to go through CaptureBox.
        const BoxSeen bad = CaptureBox([&] { QTest::mouseClick(Get<QPushButton>("Button_Create"), Qt::LeftButton); });
        QCOMPARE(bad.text, QString::fromUtf8("'abc' ist kein gültiger Integerwert."));
        QCOMPARE(bad.icon, QMessageBox::Critical);
        QCOMPARE(bad.buttons, 1);
        const BoxSeen removal =
            CaptureBox([&] { QTest::mouseClick(Get<QPushButton>("Button_Delete"), Qt::LeftButton); });
        // The list is empty, and taking away 100 asks for a length of 0 - 100 = -100, the number
        // in the message.
        QCOMPARE(removal.text, QString::fromUtf8("Zu viele Einträge in der Liste (-100)"));
        // Neither failed command got as far as writing a new count.
        QCOMPARE(LabelText("Label2"), QString("0000"));
        QVERIFY(w->IdleRunning()); // the simulation goes on
    }

    void closingWithThousandsOfAgents()
    {
        Get<QLineEdit>("Edi_NrRed")->setText("4000");
        QTest::mouseClick(Get<QPushButton>("Button_Create"), Qt::LeftButton);
        QTest::mouseClick(Get<QPushButton>("ButtonCreateB"), Qt::LeftButton);
        // 4000 reds and the 90 blues of the untouched blue box.
        QCOMPARE(w->Plate().Agents->Count(), 4090);
        // Lets ticks run, so the window closes with a world that has been in use and not one just
        // made.
        QTest::qWait(50); // a few ticks
        w->close();
        w.reset(); // frees every agent, the list and every cell; the leak checker sees the rest
    }

    // The window shows the plate's picture, every pixel of it, over the frame it lies in (the
    // frame is no longer painted behind the picture).
    void windowShowsEveryPixelOfThePicture()
    {
        Get<QLineEdit>("Edi_NrRed")->setText("300");
        QTest::mouseClick(Get<QPushButton>("Button_Create"), Qt::LeftButton);
        QTest::mouseClick(Get<QPushButton>("ButtonCreateB"), Qt::LeftButton);
        QTest::qWait(100); // ticks
        // Stops the ticks, so the grabbed window and the plate's picture belong to the same frame.
        QTest::mouseClick(Get<QPushButton>("ButtonPause"), Qt::LeftButton);
        auto& plate = w->PlateView();
        const ui::SoftBitmap* picture = w->PlatePicture();
        QVERIFY(picture != nullptr);
        // Equal sizes let the loop compare pixel with pixel, without scaling.
        QCOMPARE(picture->Width(), plate.width());
        QCOMPARE(picture->Height(), plate.height());
        const QImage shown = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The plate lies inside other widgets, so its offset has to be mapped up to the window.
        const QPoint at = plate.mapTo(w.get(), QPoint(0, 0));
        int differing = 0;
        for (int y = 0; y < picture->Height(); ++y)
            for (int x = 0; x < picture->Width(); ++x)
                differing += (shown.pixel(at.x() + x, at.y() + y) | 0xFF000000u) != picture->Pixel(x, y);
        QCOMPARE(differing, 0);
    }

    void plateClickWhilePausedShowsTheDiscAtOnce()
    {
        // No tick runs while paused, so the disc can appear only through the click itself.
        QTest::mouseClick(Get<QPushButton>("ButtonPause"), Qt::LeftButton);
        auto& plate = w->PlateView();
        QTest::mouseMove(&plate, QPoint(100, 120));
        QCOMPARE(w->Plate().MouseX, 100);
        QCOMPARE(w->Plate().MouseY, 120);
        QTest::mouseClick(&plate, Qt::LeftButton, {}, QPoint(100, 120));
        QCOMPARE(w->Plate().Agents->Count(), 1);
        QCOMPARE(plate.grab().toImage().pixelColor(100, 120), QColor(Qt::red));
        // This pixel lies 2 left of and 3 above the centre and belongs to the outline; one column
        // further left, the next check already finds the background.
        QCOMPARE(plate.grab().toImage().pixelColor(98, 117), QColor(0, 128, 0)); // the green outline
        QCOMPARE(plate.grab().toImage().pixelColor(97, 117), QColor(Qt::black));
    }
};

// Makes the QApplication and runs the private slots. The include that follows brings in the moc
// output, needed because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(QtWindowTest)
#include "QtWindowTest.moc"
