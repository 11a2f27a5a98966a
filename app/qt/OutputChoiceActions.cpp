/*
 * Keeps one checkable action per entry of convert::kOutputChoices and ties its tick to the user's
 * settings. The constructor restores each tick; from then on a toggle is written back at once and
 * announced with changed(). State and SetAll look at the forEditors entries alone, while Apply
 * copies every tick into the options. All of them rely on actions_[i] belonging to
 * kOutputChoices[i].
 */
#include "OutputChoiceActions.h"

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <QWidget>

namespace app::qt {

namespace {
constexpr char kOrganization[] = "MRV2PSD";
constexpr char kApplication[] = "mrv2psd-gui";

// The settings name with its first letter in lower case ("rle" for "Rle"): the action's object
// name, and its key in the settings' "output" group.
QString KeyName(const convert::OutputChoice& choice) {
    QString name = QString::fromLatin1(choice.settingsName);
    name[0] = name[0].toLower();
    return name;
}
}  // namespace

OutputChoiceActions::OutputChoiceActions(QWidget* parent) : QObject(parent) {
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        actions_[i] = MakeAction(parent, convert::kOutputChoices[i]);
    }
}

QAction* OutputChoiceActions::MakeAction(QWidget* parent, const convert::OutputChoice& choice) {
    auto* action = new QAction(QString::fromUtf8(choice.text) + QStringLiteral("(&") +
                                   QLatin1Char(choice.accessKey) + QLatin1Char(')'),
                               parent);
    action->setObjectName(KeyName(choice));
    action->setCheckable(true);
    const QString settingsKey = QStringLiteral("output/") + KeyName(choice);
    // Set before the connect below, so that restoring a tick neither writes it back nor emits
    // changed(). A key not saved yet falls back to forEditors.
    action->setChecked(
        QSettings(kOrganization, kApplication).value(settingsKey, choice.forEditors).toBool());
    connect(action, &QAction::toggled, this, [this, settingsKey](bool checked) {
        QSettings(kOrganization, kApplication).setValue(settingsKey, checked);
        emit changed();
    });
    return action;
}

void OutputChoiceActions::AddTo(QMenu& menu) const {
    for (QAction* action : actions_) menu.addAction(action);
}

Qt::CheckState OutputChoiceActions::State() const {
    int on = 0;
    int all = 0;
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        if (!convert::kOutputChoices[i].forEditors) continue;
        ++all;
        on += actions_[i]->isChecked() ? 1 : 0;
    }
    // With four such choices and one off, on is 3 and all is 4: partially checked.
    return on == 0 ? Qt::Unchecked : on == all ? Qt::Checked : Qt::PartiallyChecked;
}

void OutputChoiceActions::SetAll(bool on) {
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        // toggled fires for real changes alone, so changed() comes once per flipped action, and
        // State can be partial in between.
        if (convert::kOutputChoices[i].forEditors) actions_[i]->setChecked(on);
    }
}

void OutputChoiceActions::Apply(convert::ConversionOptions& options) const {
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        options.*convert::kOutputChoices[i].flag = actions_[i]->isChecked();
    }
}

}  // namespace app::qt
