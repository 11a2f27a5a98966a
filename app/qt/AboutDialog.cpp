#include "AboutDialog.h"

#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "AppIcon.h"
#include "DialogUnits.h"
#include "base/Version.h"

namespace app::qt {

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("MRV2PSD について"));
    const DialogUnits units(font());

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    const QSize iconSize(units.ToPixelsX(21), units.ToPixelsY(20));
    icon->setPixmap(AppIcon().pixmap(std::min(iconSize.width(), iconSize.height())));
    icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    units.Place(*icon, 14, 14, 21, 20);

    auto* version =
        new QLabel(QStringLiteral("MRV2PSD、バージョン ") + QLatin1String(base::kVersion), this);
    version->setObjectName(QStringLiteral("version"));
    version->setTextFormat(Qt::PlainText);
    units.Place(*version, 42, 14, 114, 8);

    auto* notice = new QLabel(QStringLiteral("Copyright (C) 2023 Quenlow"), this);
    notice->setObjectName(QStringLiteral("notice"));
    notice->setTextFormat(Qt::PlainText);
    units.Place(*notice, 42, 26, 114, 8);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // In the template the button keeps the right margin; when a wider font has pushed the
    // text further right, it moves along so it stays under the text's end.
    units.Place(*ok, 113, 41, 50, 14);
    const QSize client = units.ClientSize(*this, 170, 62, 7);
    ok->move(client.width() - units.ToPixelsX(7) - ok->width(), ok->y());
    setFixedSize(client);
}

}  // namespace app::qt
