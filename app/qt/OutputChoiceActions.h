#pragma once

#include <QObject>
#include <array>

#include "convert/ConversionOptions.h"
#include "convert/OutputChoiceTable.h"

class QAction;
class QMenu;
class QWidget;

namespace app::qt {

// The output choices of the right-click menu, one checkable item for each choice of the
// table: the choices of the file for editors on until the user turns them off, the others off
// until turned on; all remembered between runs in the user's settings (QSettings).
class OutputChoiceActions : public QObject {
    Q_OBJECT
public:
    // The actions belong to `parent`; their states are read from the settings.
    explicit OutputChoiceActions(QWidget* parent);

    void AddTo(QMenu& menu) const;
    // Sets the choices in `options` as checked now; the name encoding stays as it is.
    void Apply(convert::ConversionOptions& options) const;

    // Whether every choice of the file for editors is on, none or some.
    Qt::CheckState State() const;
    // Turns every choice of the file for editors on, or off (the plain file).
    void SetAll(bool on);

signals:
    // After any choice was turned on or off.
    void changed();

private:
    QAction* MakeAction(QWidget* parent, const convert::OutputChoice& choice);

    std::array<QAction*, convert::kOutputChoices.size()> actions_{};
};

}  // namespace app::qt
