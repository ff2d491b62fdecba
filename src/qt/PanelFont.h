#pragma once
#include <QFont>
#include <QProxyStyle>
#include <QString>

namespace ui::qt {

// The layout's font: Tahoma at a character height of `pixelHeight` (10 for buttons, edit boxes
// and sliders, 11 for labels, check boxes and the plate's frame). The positions and sizes of
// the layout were made for it. The program loads the free Tahoma of Debian's fonts-wine itself;
// where that file is missing, the system's sans serif stands in.
QFont PanelFont(int pixelHeight);
// The family PanelFont draws in: "Tahoma", or the stand-in's.
QString PanelFontFamily();

// Check boxes as the layout's were drawn: a 13-pixel box and a gap of 4 before the caption.
class PanelCheckBoxStyle : public QProxyStyle {
public:
    static constexpr int kBox = 13, kGap = 4;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};

} // namespace ui::qt
