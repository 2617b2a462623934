#pragma once

#include <QString>
#include <QStringList>

class Command;
class QCommandLineOption;

// The help texts, made from the commands' declarations: one text per command, and the list
// of them all for "velocast-cli --help". Lines stay within 80 columns.
namespace CommandHelp {

// What "velocast-cli --help" and "velocast-cli help" print.
QString overview();
// What "velocast-cli CMD --help" and "velocast-cli help CMD" print.
QString of(const Command &command);
// "Usage: velocast-cli history [RUN] [--not-accepted] [--format FORMAT]", wrapped under itself.
QString synopsis(const Command &command);
// "-h, --help" or "--format FORMAT".
QString optionLabel(const QCommandLineOption &option);
// The option every command takes besides its own.
QCommandLineOption helpOption();

} // namespace CommandHelp
