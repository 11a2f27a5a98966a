#include "DialogUnits.h"

#include <QFontMetrics>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <algorithm>

namespace app::qt {

namespace {

// Windows' MulDiv for non-negative values: the product first, then rounding to nearest.
int MulDiv(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    return static_cast<int>((product + denominator / 2) / denominator);
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
    // The dialog manager's average: the width of the 52 Latin letters, halved and rounded.
    const QFontMetrics metrics(font);
    const int alphabet = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    baseWidth_ = std::max(1, (alphabet / 26 + 1) / 2);
    baseHeight_ = std::max(1, metrics.height());
}

int DialogUnits::ToPixelsX(int units) const {
    return MulDiv(units, baseWidth_, 4);
}

int DialogUnits::ToPixelsY(int units) const {
    return MulDiv(units, baseHeight_, 8);
}

QRect DialogUnits::ToPixels(int x, int y, int width, int height) const {
    return QRect(ToPixelsX(x), ToPixelsY(y), ToPixelsX(width), ToPixelsY(height));
}

void DialogUnits::Place(QWidget& control, int x, int y, int width, int height) const {
    QRect rect = ToPixels(x, y, width, height);
    const auto* label = qobject_cast<const QLabel*>(&control);
    if (label != nullptr && label->wordWrap()) {
        rect.setHeight(std::max(rect.height(), label->heightForWidth(rect.width())));
    } else {
        const QSize hint = control.sizeHint();
        rect.setWidth(std::max(rect.width(), hint.width()));
        rect.setHeight(std::max(rect.height(), hint.height()));
    }
    control.setGeometry(rect);
}

QSize DialogUnits::ClientSize(const QWidget& dialog, int width, int height, int margin) const {
    // Children are not shown before the dialog is, so childrenRect() would not see them yet.
    QRect used;
    for (const QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow()) used |= child->geometry();
    }
    return QSize(std::max(ToPixelsX(width), used.right() + 1 + ToPixelsX(margin)),
                 std::max(ToPixelsY(height), used.bottom() + 1 + ToPixelsY(margin)));
}

}  // namespace app::qt
