#include "cli/IndexNowKeyCommand.h"

#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "core/indexnow/IndexNowKey.h"
#include "core/indexnow/IndexNowSettings.h"
#include "core/storage/SafeFile.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QCommandLineOption WriteOption(QStringLiteral("write"),
                                     QStringLiteral("Also write the key file DIR/KEY.txt, holding only the key."),
                                     QStringLiteral("DIR"));
const QCommandLineOption SaveOption(
    QStringLiteral("save"), QStringLiteral("Store the new key in the settings (and clear a stored key location)."));

// The key file's whole text is the key: the service compares it byte for byte.
Failure writeKeyFile(const QString &folder, const QString &key)
{
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("The folder %1 does not exist.").arg(QDir::toNativeSeparators(folder));
    const QString path = QDir(folder).filePath(key + QStringLiteral(".txt"));
    if (auto failure = SafeFile::write(path, key.toUtf8()))
        return QStringLiteral("The key file %1 could not be written: %2").arg(QDir::toNativeSeparators(path), *failure);
    Console::err(QStringLiteral("Key file written: %1\n").arg(QDir::toNativeSeparators(path)));
    return std::nullopt;
}

// A stored key location names the former key's file, so it goes with the former key; the
// default "/KEY.txt" on each host applies until another is given.
Failure storeKey(const DataLocations &locations, const QString &key)
{
    IndexNowSettings settings = IndexNowSettings::read(locations);
    const QString formerLocation = settings.keyLocation;
    settings.key = key;
    settings.keyLocation.clear();
    if (auto failure = settings.save(locations))
        return QStringLiteral("The key could not be stored: ") + *failure;
    Console::err(QStringLiteral("Key stored in the settings.\n"));
    if (!formerLocation.isEmpty())
        Console::err(QStringLiteral("The stored key location %1 was cleared; the key file is now expected at "
                                    "/KEY.txt on each site.\n")
                         .arg(formerLocation));
    return std::nullopt;
}

} // namespace

IndexNowKeyCommand::IndexNowKeyCommand()
    : Command(QStringLiteral("indexnow key"), QStringLiteral("Make a new IndexNow key."))
{
}

QStringList IndexNowKeyCommand::details() const
{
    return {QStringLiteral("Makes a key of 32 hexadecimal characters and prints it, alone, on standard output. The "
                           "settings stay as they are unless --save is given.")};
}

QStringList IndexNowKeyCommand::examples() const
{
    return {QStringLiteral("velocast-cli indexnow key --save --write /var/www/html")};
}

QList<QCommandLineOption> IndexNowKeyCommand::options() const
{
    return {WriteOption, SaveOption};
}

int IndexNowKeyCommand::execute(const QStringList &arguments, const DataLocations &locations)
{
    QCommandLineParser parser;
    if (const auto status = parse(parser, arguments))
        return *status;

    const QString key = IndexNowKey::generate();
    // The file first, so that a file that cannot be written leaves the stored key as it was.
    if (parser.isSet(WriteOption)) {
        if (const auto failure = writeKeyFile(parser.value(WriteOption), key)) {
            Console::error(Console::lowerFirst(*failure));
            return ExitStatus::Failure;
        }
    }
    if (parser.isSet(SaveOption)) {
        if (const auto failure = storeKey(locations, key)) {
            Console::error(Console::lowerFirst(*failure));
            return ExitStatus::Failure;
        }
    }
    Console::data(key + QLatin1Char('\n'));
    // The key exists nowhere else when it was neither stored nor written to a file: a person
    // must not lose it without knowing.
    if (Console::outputFailure()) {
        const bool kept = parser.isSet(SaveOption) || parser.isSet(WriteOption);
        Console::error(QStringLiteral("the new key could not be written to standard output; it is %1%2")
                           .arg(key, kept ? QStringLiteral(" (kept as asked above).")
                                          : QStringLiteral(", and it was not stored anywhere.")));
        return ExitStatus::Failure;
    }
    return ExitStatus::Success;
}
