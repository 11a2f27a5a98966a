#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

class QWidget;

namespace app::qt {

// Dialog templates give positions in dialog units: a quarter of the font's average character
// width across, an eighth of its height down. Converting them here the way the Windows dialog
// manager does keeps the window's proportions under whatever font the desktop uses.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);

    int ToPixelsX(int units) const;
    int ToPixelsY(int units) const;
    QRect ToPixels(int x, int y, int width, int height) const;

    // Puts `control` at a rectangle given in dialog units. A font wider than the one the
    // layout was drawn with must not clip the text, so the control grows to what its content
    // needs: wider for a single line, taller for wrapped text.
    void Place(QWidget& control, int x, int y, int width, int height) const;

    // The client size for a dialog of `width` x `height` units, grown where a control placed
    // by Place reaches past it, keeping the template's right and bottom margin.
    QSize ClientSize(const QWidget& dialog, int width, int height, int margin) const;

    int baseWidth() const { return baseWidth_; }
    int baseHeight() const { return baseHeight_; }

private:
    int baseWidth_;
    int baseHeight_;
};

}  // namespace app::qt
