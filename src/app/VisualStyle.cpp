#include "app/VisualStyle.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleOption>

#include <algorithm>

namespace {

// The platform's style, with push buttons at least as wide as their contents plus two thirds of a line height
// of clear space on either side, inside the frame. The style's own minimum width for short texts stays.
class ButtonRoomStyle : public QProxyStyle {
public:
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget) const override
    {
        QSize size = QProxyStyle::sizeFromContents(type, option, contents, widget);
        if (type == CT_PushButton && option) {
            const int room = option->fontMetrics.height() * 2 / 3 + pixelMetric(PM_DefaultFrameWidth, option, widget);
            size.setWidth(std::max(size.width(), contents.width() + 2 * room));
        }
        return size;
    }
};

}  // namespace

void ApplyVisualStyle() { QApplication::setStyle(new ButtonRoomStyle); }

QIcon ToolIcon()
{
    Q_INIT_RESOURCE(app);
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/varnel-%1.png").arg(size), QSize(size, size));
    return icon;
}
