#pragma once

#include <QObject>

#include "convert/OutputChoices.h"

class QAction;
class QMenu;
class QWidget;

namespace app::qt {

// The output choices of the right-click menu: four checkable items, on until the user turns
// them off (the file made for editors), and the swatch files, off until turned on; all
// remembered between runs in the user's settings (QSettings).
class OutputChoiceActions : public QObject {
    Q_OBJECT
public:
    // The actions belong to `parent`; their states are read from the settings.
    explicit OutputChoiceActions(QWidget* parent);

    void AddTo(QMenu& menu) const;
    // As checked now; the name encoding is always the default one.
    convert::OutputChoices Choices() const;

    QAction* unicodeNames() const { return unicodeNames_; }
    QAction* preview() const { return preview_; }
    QAction* rle() const { return rle_; }
    QAction* pagePalettes() const { return pagePalettes_; }
    QAction* swatches() const { return swatches_; }

    // Whether every choice of the file for editors is on, none or some (the swatch files
    // are no part of it).
    Qt::CheckState State() const;
    // Turns every choice on (the file for editors) or off (the plain file).
    void SetAll(bool on);

signals:
    // After any choice was turned on or off.
    void changed();

private:
    QAction* MakeAction(QWidget* parent, const QString& text, const char* key,
                        bool firstState = true);

    QAction* unicodeNames_;
    QAction* preview_;
    QAction* rle_;
    QAction* pagePalettes_;
    QAction* swatches_;
};

}  // namespace app::qt
