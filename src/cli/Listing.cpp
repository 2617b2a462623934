/*
 * Turns rows of JSON values into text on standard output, in the form fixed at construction. A
 * caller may set a width with fitTo(), passes rows to add() with their values in the order of the
 * columns, and ends with finish(). JSON and CSV rows are written inside add(); table rows are kept
 * in m_tableRows until finish() has measured them, dropped or shortened columns to fit m_width,
 * and printed them. Without finish() a table never appears and a CSV without rows lacks its
 * header.
 */
#include "cli/Listing.h"

#include "cli/Console.h"
#include "cli/JsonLine.h"
#include "core/text/CsvField.h"
#include "core/text/TerminalText.h"

#include <algorithm>
#include <cmath>

// Matches the lower-case words exactly; anything else gives nullopt, which leaves the wording of
// the error to the caller.
std::optional<Listing::Format> Listing::formatFromText(const QString &text)
{
    if (text == QLatin1String("table"))
        return Format::Table;
    if (text == QLatin1String("csv"))
        return Format::Csv;
    if (text == QLatin1String("json"))
        return Format::Json;
    return std::nullopt;
}

Listing::Listing(Format format, QList<Column> columns)
    : m_format(format)
    , m_columns(std::move(columns))
{
}

void Listing::fitTo(qsizetype width, QStringList shrinkable, QStringList leftOutFirst)
{
    // The width passed in counts only when outputColumns() has none to offer. If fitTo() is never
    // called, m_width stays 0 and finish() leaves the table at its natural width.
    m_width = Console::outputColumns().value_or(width);
    m_shrinkable = std::move(shrinkable);
    m_leftOutFirst = std::move(leftOutFirst);
}

void Listing::add(const QList<QJsonValue> &row)
{
    switch (m_format) {
    case Format::Json: {
        JsonLine line;
        // Walks the columns, not the row: a row that is too short yields null for the missing
        // keys, and surplus values are ignored.
        for (qsizetype i = 0; i < m_columns.size(); ++i)
            line.add(m_columns[i].name, row.value(i));
        Console::data(line.text());
        return;
    }
    case Format::Csv: {
        QStringList fields;
        // The header goes out with the first row; m_headerWritten keeps later rows, and finish(),
        // from writing it again.
        if (!m_headerWritten) {
            for (const Column &column : m_columns)
                fields.append(CsvField(column.name));
            Console::data(fields.join(QLatin1Char(',')) + QStringLiteral("\r\n"));
            m_headerWritten = true;
            fields.clear();
        }
        for (qsizetype i = 0; i < m_columns.size(); ++i)
            fields.append(CsvField(text(row.value(i))));
        Console::data(fields.join(QLatin1Char(',')) + QStringLiteral("\r\n"));
        return;
    }
    case Format::Table: {
        // Escaped before the columns are measured, so that they stay aligned.
        QStringList cells;
        for (qsizetype i = 0; i < m_columns.size(); ++i) {
            // Skips the same columns as finish() does, so that a cell's index matches its place in
            // the list of shown columns. simplified() folds line breaks into blanks, which keeps a
            // row on one line.
            if (!m_columns[i].heading.isEmpty())
                cells.append(TerminalText(text(row.value(i)).simplified()));
        }
        m_tableRows.append(cells);
        return;
    }
    }
}

void Listing::finish()
{
    if (m_format == Format::Csv && !m_headerWritten) {
        // An empty listing still names its columns, so a script can tell "none" from "broken".
        QStringList fields;
        for (const Column &column : m_columns)
            fields.append(CsvField(column.name));
        Console::data(fields.join(QLatin1Char(',')) + QStringLiteral("\r\n"));
        m_headerWritten = true;
    }
    if (m_format != Format::Table)
        return;
    // A copy, so that leaving out columns below does not alter m_columns.
    QList<Column> shown;
    for (const Column &column : m_columns) {
        if (!column.heading.isEmpty())
            shown.append(column);
    }
    QList<qsizetype> widths;
    for (const Column &column : shown)
        widths.append(column.heading.size());
    for (const QStringList &cells : m_tableRows) {
        for (qsizetype i = 0; i < cells.size(); ++i)
            widths[i] = std::max(widths[i], cells[i].size());
    }
    if (m_width > 0) {
        const auto indexOf = [&shown](const QString &name) {
            return std::find_if(shown.begin(), shown.end(), [&](const Column &c) { return c.name == name; })
                   - shown.begin();
        };
        // Never narrower than its heading, nor than a few characters either side of the cut.
        const auto narrowest = [&](qsizetype index) {
            // A column 60 wide headed "Page" may shrink to 12, one headed by 13 characters to 13,
            // and one only 8 wide stays at 8.
            return std::min(widths[index], std::max<qsizetype>(shown[index].heading.size(), 12));
        };
        const auto widthWith = [&](bool shrunk) {
            // The two blanks that line() puts between neighbours: three columns need 4 on top of
            // their own widths.
            qsizetype total = 2 * (widths.size() - 1);
            for (qsizetype index = 0; index < widths.size(); ++index)
                total += shrunk && m_shrinkable.contains(shown[index].name) ? narrowest(index) : widths[index];
            return total;
        };
        // Only as many columns go as cutting the long cells cannot make up for, so that those
        // left keep as much of their text as they can.
        for (const QString &name : m_leftOutFirst) {
            // indexOf() gives shown.size() for a name that is not in the table, or no longer is;
            // such names are passed over.
            const qsizetype index = indexOf(name);
            if (index == shown.size() || widthWith(true) <= m_width)
                continue;
            // The column, its width and its cell in every row go together, because all three are
            // addressed by the same index.
            shown.removeAt(index);
            widths.removeAt(index);
            for (QStringList &cells : m_tableRows)
                cells.removeAt(index);
        }
        qsizetype total = widthWith(false);
        for (const QString &name : m_shrinkable) {
            const qsizetype index = indexOf(name);
            if (index == shown.size() || total <= m_width)
                continue;
            // Takes the whole excess from this column if its minimum allows, otherwise what it
            // can, and leaves the rest to the next name. With a total of 130 for 100, a column of
            // 60 shrinks to 30 and the loop is done; one of 35 stops at 12 and leaves 7 over.
            const qsizetype newWidth = std::max(narrowest(index), widths[index] - (total - m_width));
            total -= widths[index] - newWidth;
            widths[index] = newWidth;
            for (QStringList &cells : m_tableRows)
                cells[index] = shortenedInTheMiddle(cells[index], newWidth);
        }
    }
    const auto line = [&](const QStringList &cells) {
        QString text;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (i > 0)
                text += QStringLiteral("  ");
            text += shown[i].alignRight ? cells[i].rightJustified(widths[i]) : cells[i].leftJustified(widths[i]);
        }
        // Padding before an empty last cell would leave blanks at the end of the line.
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        Console::out(text + QLatin1Char('\n'));
    };
    QStringList headings;
    for (const Column &column : shown)
        headings.append(column.heading);
    line(headings);
    for (const QStringList &cells : m_tableRows)
        line(cells);
    // The rows are spent once printed; a second finish() would print the headings alone.
    m_tableRows.clear();
}

QString Listing::shortenedInTheMiddle(const QString &text, qsizetype width)
{
    if (text.size() <= width)
        return text;
    // One character is reserved for the ellipsis, and the tail gets the odd one: a width of 12
    // keeps 5 at the start and 6 at the end.
    const qsizetype head = (width - 1) / 2;
    return text.left(head) + QChar(0x2026) + text.right(width - 1 - head);
}

QString Listing::text(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Whole numbers print without decimals, 42 rather than 42.000. The bound lies just below
        // 2^53, up to which a double holds every integer exactly, so the conversion to qint64
        // loses nothing.
        if (std::floor(number) == number && std::abs(number) < 9e15)
            return QString::number(qint64(number));
        // Microseconds are what the transfer measures; more digits would only be noise.
        return QString::number(number, 'f', 3);
    }
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Null, and anything else without a plain text form, becomes an empty cell or field.
    return QString();
}
