/*
 * Finds a font family on first use and builds the panel's fonts from that stored answer, and gives
 * check boxes fixed measures in place of the platform style's.
 */
#include "PanelFont.h"

#include <QFontDatabase>
#include <QStringList>

namespace ui::qt {

namespace {

// Where Debian's fonts-wine puts its Tahoma.
constexpr const char* kTahomaFiles[] = {"/usr/share/wine/fonts/tahoma.ttf",
                                        "/usr/share/fonts/truetype/wine/tahoma.ttf"};

QString LoadFamily()
{
    for (const char* file : kTahomaFiles) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        // A file that cannot be loaded gives the id -1; its empty list sends the loop on to the
        // next path.
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty()) return families.front();
    }
    // No Tahoma file: a family called Tahoma may still be installed; else the system's sans serif.
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma"))) return QStringLiteral("Tahoma");
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

} // namespace

QString PanelFontFamily()
{
    // Static, so the files are registered once, on the first call, which must come after the
    // application object exists.
    static const QString family = LoadFamily();
    return family;
}

QFont PanelFont(int pixelHeight)
{
    QFont font(PanelFontFamily());
    font.setStyleHint(QFont::SansSerif);
    // Pixels rather than points, so the text does not grow with the screen's DPI setting and out
    // of the fixed layout.
    font.setPixelSize(pixelHeight);
    return font;
}

int PanelCheckBoxStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (metric == PM_IndicatorWidth || metric == PM_IndicatorHeight) return kBox;
    if (metric == PM_CheckBoxLabelSpacing) return kGap;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

} // namespace ui::qt
