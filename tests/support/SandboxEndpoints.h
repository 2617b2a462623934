#pragma once

#include "sandbox/SandboxServer.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QSettings>
#include <QString>

#include <string>

namespace SandboxEndpoints {

// Points the program's vendor web site at a test server, through the endpoints.conf that
// the program reads from the (temporary) user configuration folder.
inline void pointVendorWebBaseAt(const std::string &base)
{
    const QString folder = TestEnvironment::configHome() + QStringLiteral("/velocast3");
    QDir().mkpath(folder);
    QSettings file(folder + QStringLiteral("/endpoints.conf"), QSettings::IniFormat);
    file.setValue(QStringLiteral("VendorWebBase"), QString::fromStdString(base));
    file.sync();
}

// A loopback port where nothing listens: one a server had and gave up.
inline int closedPort()
{
    SandboxServer server;
    server.start();
    const int port = server.port();
    server.stop();
    return port;
}

inline QString url(const SandboxServer &server, const std::string &path)
{
    return QString::fromStdString(server.baseUrl() + path);
}

} // namespace SandboxEndpoints
