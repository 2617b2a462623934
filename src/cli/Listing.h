#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Rows of the run history for standard output, in one of three forms: an aligned table for
// people, RFC 4180 CSV with a header line for spreadsheets, or one JSON object per line for
// scripts. CSV and JSON go out row by row, so a run of a million pages never sits in memory;
// the table waits for its last row, because its columns are as wide as their widest cell.
class Listing
{
public:
    enum class Format {
        Table,
        Csv,
        Json
    };
    static std::optional<Format> formatFromText(const QString &text);

    struct Column {
        // The database's column name: the CSV header and the JSON key.
        QString name;
        // The table's heading; the column is left out of the table when it is empty.
        QString heading;
        bool alignRight = false;
    };

    // How wide a table going into a pipe or a file may be; on a terminal, the terminal's width.
    static constexpr qsizetype PipedWidth = 100;

    Listing(Format format, QList<Column> columns);

    // The table at most width columns wide, or as wide as the terminal it goes to: the columns
    // named shrinkable, in this order, give up what is too much, each cut in the middle
    // ("www.exa…/links.cgi") down to a few characters. When that is not enough, the columns
    // named leftOutFirst are left out, in this order, until it is.
    void fitTo(qsizetype width, QStringList shrinkable, QStringList leftOutFirst = {});

    void add(const QList<QJsonValue> &row);
    // Writes the table; nothing for the other forms.
    void finish();

private:
    static QString text(const QJsonValue &value);
    static QString shortenedInTheMiddle(const QString &text, qsizetype width);

    Format m_format;
    QList<Column> m_columns;
    QList<QStringList> m_tableRows;
    qsizetype m_width = 0;
    QStringList m_shrinkable;
    QStringList m_leftOutFirst;
    bool m_headerWritten = false;
};
