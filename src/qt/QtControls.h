#pragma once
#include <string>

#include "facsSteer/Controls.h"

class QLabel;
class QScrollBar;
class QCheckBox;
class QLineEdit;

// Qt widgets seen through the window module's control interfaces.
namespace ui::qt {

class QtLabel : public facsSteer::TLabel {
public:
    explicit QtLabel(QLabel* widget) : Widget(widget) {}
    std::string Caption() const override;
    // Labels size themselves to their text.
    void SetCaption(const std::string& text) override;
    QLabel* Widget;
};

// Each control that sets a value writes its setting on every change of its widget's value
// (connected before any handler, so a handler reads the new value).
class QtScrollBar : public facsSteer::TScrollBar {
public:
    explicit QtScrollBar(QScrollBar* widget);
    std::int32_t Position() const override;
    QScrollBar* Widget;
};

class QtCheckBox : public facsSteer::TCheckBox {
public:
    explicit QtCheckBox(QCheckBox* widget);
    bool Checked() const override;
    QCheckBox* Widget;
};

class QtEdit : public facsSteer::TEdit {
public:
    explicit QtEdit(QLineEdit* widget);
    std::string Text() const override;
    QLineEdit* Widget;
};

} // namespace ui::qt
