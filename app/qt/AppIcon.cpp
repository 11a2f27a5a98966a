#include "AppIcon.h"

#include <QString>

// Registers the pictures; rcc defines it in the global namespace (Q_INIT_RESOURCE, which
// declares it, cannot be used inside a namespace).
int qInitResources_icons();

namespace app::qt {

QIcon AppIcon() {
    // The pictures are compiled into a static library, whose resource table nothing else
    // refers to; registering it here keeps the linker from dropping it.
    ::qInitResources_icons();
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/icons/mrv2psd-gui-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

}  // namespace app::qt
