#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// A JSON array written straight as UTF-8, for SQLite's json_each(): a list of many thousand
// addresses goes to SQLite in one statement, without a document model built and thrown away.
class JsonArrayText
{
public:
    void addText(const QString &text);
    // A pair [first, second]; an empty second is written as null.
    void addPair(const QString &first, const QString &second);
    // The same from text already in UTF-8, as a request's address lines are.
    void addPair(QByteArrayView first, QByteArrayView second);

    qsizetype size() const { return m_size; }
    // The array's text; the writer starts empty again.
    QByteArray take();

private:
    void startItem();
    void addString(QByteArrayView utf8);

    QByteArray m_text;
    qsizetype m_size = 0;
};
