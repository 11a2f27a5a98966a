#include <QApplication>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "AppIcon.h"
#include "MainDialog.h"
#include "app/common/OptionParser.h"
#include "app/common/ProcessSignals.h"
#include "base/Version.h"

namespace app::qt {
namespace {

constexpr int kExitNoDisplay = 1;
constexpr int kExitUsage = 2;
constexpr char kUsage[] = "Usage: mrv2psd-gui [OPTION]... [--] [FILE]...\n";
constexpr char kAbout[] =
    "Open the MRV2PSD window: .mrv documents dropped on it are converted to layered\n"
    "Photoshop (.psd) files beside them. FILEs given here are converted as one drop\n"
    "as soon as the window shows.\n"
    "\n";
constexpr char kQtOptions[] =
    "\n"
    "Qt's own options (-platform NAME, -display DISPLAY, ...) are taken as well.\n";

struct Settings {
    bool transparent = false;
    bool help = false;
    bool version = false;
};

std::vector<app::OptionSpec> Options(Settings& settings) {
    const auto set = [](bool& flag) { return [&flag](const std::string&) { flag = true; }; };
    return {
        {'t', "transparent", nullptr, "start with \"背景色を透過する\" ticked",
         set(settings.transparent)},
        {'\0', "help", nullptr, "show this help and exit", set(settings.help)},
        {'\0', "version", nullptr, "show the version and exit", set(settings.version)},
    };
}

// --help and --version must answer without a display, before Qt looks for one.
bool Asks(int argc, char** argv, const char* option) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) return false;
        if (std::strcmp(argv[i], option) == 0) return true;
    }
    return false;
}

// Whether Qt has a window system to open: without one it aborts with a message for its own
// developers. A platform named by -platform or QT_QPA_PLATFORM (offscreen, vnc, ...) is left to
// Qt.
bool HasDisplay(int argc, char** argv) {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return true;
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) return false;
        if (std::strcmp(argv[i], "-platform") == 0) return true;
    }
    return false;
}

// argv without Qt's own options (those QGuiApplication, QApplication and the xcb platform
// document), for checking the program's options when there is no Qt to take its own out.
std::vector<std::string> WithoutQtOptions(int argc, char** argv) {
    static constexpr std::array<std::string_view, 15> kWithValue = {
        "-platform",        "-platformpluginpath",
        "-platformtheme",   "-plugin",
        "-qwindowgeometry", "-geometry",
        "-qwindowicon",     "-qwindowtitle",
        "-title",           "-session",
        "-display",         "-name",
        "-visual",          "-style",
        "-stylesheet"};
    static constexpr std::array<std::string_view, 5> kFlags = {"-reverse", "-widgetcount",
                                                               "-nograb", "-dograb", "-sync"};
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") {
            arguments.insert(arguments.end(), argv + i, argv + argc);
            break;
        }
        const std::string_view name = argument.substr(0, argument.find('='));
        if (std::find(kWithValue.begin(), kWithValue.end(), name) != kWithValue.end()) {
            if (name == argument) ++i;  // the value is the next argument
            continue;
        }
        if (std::find(kFlags.begin(), kFlags.end(), argument) != kFlags.end()) continue;
        if (name == "-qmljsdebugger") continue;
        arguments.emplace_back(argument);
    }
    return arguments;
}

void ReportUsageError(const app::UsageError& error) {
    std::fprintf(stderr, "mrv2psd-gui: %s\n%sTry 'mrv2psd-gui --help' for more information.\n",
                 error.what(), kUsage);
}

// The whole program: its exit status.
int Run(int argc, char** argv) {
    PrepareProcessSignals();
    Settings settings;
    const app::OptionParser parser(Options(settings));
    if (Asks(argc, argv, "--help")) {
        std::fputs((std::string(kUsage) + kAbout + parser.Describe() + kQtOptions).c_str(), stdout);
        return 0;
    }
    if (Asks(argc, argv, "--version")) {
        std::printf("mrv2psd-gui %s\n", base::kVersion);
        return 0;
    }

    if (!HasDisplay(argc, argv)) {
        // A wrong option is a usage error whether or not a window could have opened.
        try {
            parser.Parse(WithoutQtOptions(argc, argv));
        } catch (const app::UsageError& error) {
            ReportUsageError(error);
            return kExitUsage;
        }
        std::fputs(
            "mrv2psd-gui: no display to open the window on (DISPLAY is not set); "
            "mrv2psd converts without one\n",
            stderr);
        return kExitNoDisplay;
    }

    QApplication application(argc, argv);  // takes its own options out of argv
    QApplication::setWindowIcon(AppIcon());
    // The names as bytes, straight from argv: a name that is not valid text must still open.
    std::vector<std::string> paths;
    try {
        paths = parser.Parse(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const app::UsageError& error) {
        ReportUsageError(error);
        return kExitUsage;
    }

    MainDialog dialog;
    dialog.SetTransparent(settings.transparent);
    // Files named on the command line (a launcher's %F) are one drop, run once the window is up.
    if (!paths.empty()) dialog.QueueDrop(std::move(paths));
    dialog.exec();
    return 0;
}

}  // namespace
}  // namespace app::qt

int main(int argc, char** argv) {
    return app::qt::Run(argc, argv);
}
