#include "core/base/ApplicationInfo.h"
#include "gui/shell/Shell.h"

#include <QApplication>
#include <QStandardPaths>

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

constexpr const char *Help = "Usage: velocast [FILE.vlf]\n"
                             "       velocast --help | --version\n"
                             "\n"
                             "Announce a web site to FFA link pages and search engines.\n"
                             "\n"
                             "Starts the window; with FILE.vlf, a submission file saved by Velocast, that file\n"
                             "is then opened as File > Open opens it.\n"
                             "\n"
                             "Options:\n"
                             "  -h, --help     Show this help and exit.\n"
                             "  -V, --version  Show the version and exit.\n"
                             "\n"
                             "velocast-cli does the same from a terminal: see velocast-cli --help.\n";

// What the command line asks for before any window: help, the version or a usage error
// (an exit status), or nothing, the program then starting as usual.
std::optional<int> answeredAtOnce(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const char *argument = argv[i];
        if (std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0) {
            std::fputs(Help, stdout);
            return 0;
        }
        if (std::strcmp(argument, "-V") == 0 || std::strcmp(argument, "--version") == 0) {
            std::printf("velocast %d.%d.%d\n", ApplicationInfo::versionMajor(), ApplicationInfo::versionMinor(),
                        ApplicationInfo::versionRevision());
            return 0;
        }
    }
    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
        std::fprintf(stderr, "velocast: %s\nTry 'velocast --help'.\n",
                     argc > 2 ? "only one file can be opened" : "unknown option");
        return 2;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char *argv[])
{
    if (const std::optional<int> status = answeredAtOnce(argc, argv))
        return *status;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velocast3"));
    QApplication::setDesktopFileName(QStringLiteral(VELOCAST_APP_ID));

    // The user's own files, in the folders the XDG variables name (their defaults under HOME).
    Shell shell(DataLocations::forUser(QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation),
                                       QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
    // Without an argument nothing differs from the start the window always had.
    if (argc == 2)
        shell.openWhenMainShows(QString::fromLocal8Bit(argv[1]));
    shell.Main();
    return QApplication::exec();
}
