#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>

// Every test process gets its own empty HOME and XDG folders, so no test can read or write
// the real user's settings or data, and no test sees another's files.
int main(int argc, char **argv)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/velocast-test-XXXXXX"));
    if (!home.isValid())
        return 2;
    const QByteArray root = home.path().toLocal8Bit();
    const std::pair<const char *, const char *> folders[] = {
        {"XDG_CONFIG_HOME", "/config"}, {"XDG_DATA_HOME", "/data"},
        {"XDG_CACHE_HOME", "/cache"},   {"XDG_STATE_HOME", "/state"},
        {"XDG_CONFIG_DIRS", "/etc-xdg"}, {"XDG_DATA_DIRS", "/usr-share"},
        {"XDG_RUNTIME_DIR", "/runtime"},
    };
    qputenv("HOME", root);
    for (const auto &[variable, folder] : folders) {
        QDir().mkpath(home.path() + QLatin1String(folder));
        qputenv(variable, root + folder);
    }
    QFile::setPermissions(home.path() + QStringLiteral("/runtime"), QFileDevice::ReadOwner
                                                                        | QFileDevice::WriteOwner
                                                                        | QFileDevice::ExeOwner);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const char *proxyVariable : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
        qunsetenv(proxyVariable);

    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
