#include "core/history/ProcessIdentity.h"

#include <QFile>

#include <unistd.h>

namespace ProcessIdentity {

namespace {

QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(4096);
}

} // namespace

qint64 currentId()
{
    return ::getpid();
}

QString startOf(qint64 processId)
{
    const QByteArray stat = readSmallFile(QStringLiteral("/proc/%1/stat").arg(processId));
    // The command name in parentheses may hold spaces and parentheses; the fields after the
    // last ')' are plain: state is the first of them, start time the twentieth.
    const qsizetype nameEnd = stat.lastIndexOf(')');
    if (nameEnd < 0)
        return {};
    const QList<QByteArray> fields = stat.mid(nameEnd + 2).split(' ');
    if (fields.size() < 20 || fields.at(0) == "Z" || fields.at(0) == "X")
        return {};
    const QByteArray bootId = readSmallFile(QStringLiteral("/proc/sys/kernel/random/boot_id")).trimmed();
    return QString::fromLatin1(bootId + ':' + fields.at(19));
}

bool isAlive(qint64 processId, const QString &start)
{
    if (processId <= 0)
        return false;
    const QString now = startOf(processId);
    return !now.isEmpty() && now == start;
}

} // namespace ProcessIdentity
