#include "AppIcon.h"

#include <QString>

QIcon AppIcon() {
    // The pictures are compiled into a static library, whose resource table nothing else
    // refers to; registering it here keeps the linker from dropping it.
    Q_INIT_RESOURCE(icons);
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/icons/mrv2psd-gui-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}
