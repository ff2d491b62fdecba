/*
 * Adapts Qt widgets to the control interfaces of facsSteer, converting text between QString and
 * UTF-8 std::string. The three input controls call Written() from their widget's change signal.
 */
#include "QtControls.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

namespace ui::qt {

std::string QtLabel::Caption() const
{
    return Widget->text().toStdString();
}

void QtLabel::SetCaption(const std::string& text)
{
    Widget->setText(QString::fromStdString(text));
    Widget->adjustSize();
}

QtScrollBar::QtScrollBar(QScrollBar* widget) : Widget(widget)
{
    // The connection holds this adapter's address, so the adapter must not move or go away while
    // the widget can still emit.
    QObject::connect(widget, &QScrollBar::valueChanged, widget, [this] { Written(); });
}

QtCheckBox::QtCheckBox(QCheckBox* widget) : Widget(widget)
{
    QObject::connect(widget, &QCheckBox::toggled, widget, [this] { Written(); });
}

QtEdit::QtEdit(QLineEdit* widget) : Widget(widget)
{
    QObject::connect(widget, &QLineEdit::textChanged, widget, [this] { Written(); });
}

std::int32_t QtScrollBar::Position() const
{
    return Widget->value();
}

bool QtCheckBox::Checked() const
{
    return Widget->isChecked();
}

std::string QtEdit::Text() const
{
    return Widget->text().toStdString();
}

} // namespace ui::qt
