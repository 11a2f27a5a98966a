#pragma once

#include <QIcon>

// The program's pixel-art icon in every size it is drawn at.
QIcon AppIcon();
