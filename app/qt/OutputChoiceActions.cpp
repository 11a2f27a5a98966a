#include "OutputChoiceActions.h"

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <QWidget>

namespace app::qt {

namespace {
constexpr char kOrganization[] = "MRV2PSD";
constexpr char kApplication[] = "mrv2psd-gui";
}  // namespace

OutputChoiceActions::OutputChoiceActions(QWidget* parent)
    : QObject(parent),
      unicodeNames_(MakeAction(parent, QStringLiteral("レイヤー名をUnicodeでも書き込む(&U)"),
                               "output/unicodeNames")),
      preview_(
          MakeAction(parent, QStringLiteral("プレビュー画像を書き込む(&P)"), "output/preview")),
      rle_(MakeAction(parent, QStringLiteral("RLE圧縮する(&R)"), "output/rle")),
      pagePalettes_(MakeAction(parent, QStringLiteral("ページごとのパレットを使う(&G)"),
                               "output/pagePalettes")),
      swatches_(MakeAction(parent, QStringLiteral("パレットをスウォッチとしても書き出す(&W)"),
                           "output/swatches", false)) {}

QAction* OutputChoiceActions::MakeAction(QWidget* parent, const QString& text, const char* key,
                                         bool firstState) {
    auto* action = new QAction(text, parent);
    action->setObjectName(QString::fromLatin1(key).section(QLatin1Char('/'), 1));
    action->setCheckable(true);
    const QString settingsKey = QString::fromLatin1(key);
    action->setChecked(
        QSettings(kOrganization, kApplication).value(settingsKey, firstState).toBool());
    connect(action, &QAction::toggled, this, [this, settingsKey](bool checked) {
        QSettings(kOrganization, kApplication).setValue(settingsKey, checked);
        emit changed();
    });
    return action;
}

void OutputChoiceActions::AddTo(QMenu& menu) const {
    menu.addAction(unicodeNames_);
    menu.addAction(preview_);
    menu.addAction(rle_);
    menu.addAction(pagePalettes_);
    menu.addAction(swatches_);
}

Qt::CheckState OutputChoiceActions::State() const {
    int on = 0;
    for (const QAction* action : {unicodeNames_, preview_, rle_, pagePalettes_}) {
        on += action->isChecked() ? 1 : 0;
    }
    return on == 0 ? Qt::Unchecked : on == 4 ? Qt::Checked : Qt::PartiallyChecked;
}

void OutputChoiceActions::SetAll(bool on) {
    for (QAction* action : {unicodeNames_, preview_, rle_, pagePalettes_}) action->setChecked(on);
}

convert::OutputChoices OutputChoiceActions::Choices() const {
    convert::OutputChoices choices;
    choices.unicodeNames = unicodeNames_->isChecked();
    choices.preview = preview_->isChecked();
    choices.rle = rle_->isChecked();
    choices.pagePalettes = pagePalettes_->isChecked();
    choices.swatches = swatches_->isChecked();
    return choices;
}

}  // namespace app::qt
