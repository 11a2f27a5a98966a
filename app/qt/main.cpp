#include <QApplication>
#include <string>
#include <vector>

#include "AppIcon.h"
#include "MainDialog.h"
#include "convert/ProcessSignals.h"

int main(int argc, char** argv) {
    PrepareProcessSignals();
    QApplication app(argc, argv);  // takes its own options out of argv
    QApplication::setWindowIcon(AppIcon());

    MainDialog dialog;
    // Files named on the command line (a launcher's %F) are one drop, run once the window is up.
    std::vector<std::string> paths(argv + 1, argv + argc);
    if (!paths.empty()) dialog.QueueDrop(std::move(paths));
    dialog.exec();
    return 0;
}
