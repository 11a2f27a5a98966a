#pragma once

#include <QIcon>

namespace app::qt {

// The program's pixel-art icon in every size it is drawn at.
QIcon AppIcon();

}  // namespace app::qt
