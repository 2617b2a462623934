#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

// The FFA page addresses of one run, in file order. Entries are kept back to back in one
// buffer, so a database of a million lines costs little more than the file itself.
class EngineList
{
public:
    // Splits engine database text into fields: CR LF, CR, LF and commas end a field; double
    // quotes are dropped and protect what stands between them; blanks around the unquoted
    // part of a field are dropped; an empty line is an empty field.
    static EngineList parse(QByteArrayView text);

    qsizetype size() const { return qsizetype(m_ends.size()); }
    bool isEmpty() const { return m_ends.empty(); }
    QString at(qsizetype index) const;

    // Bytes held, for measuring how lean the list is.
    qsizetype memoryUsed() const;

private:
    void append(const char *data, qsizetype length);
    const char *appendQuotedField(const char *p, const char *end);

    QByteArray m_text;
    std::vector<qsizetype> m_ends;
};

// Reads the engine database at path afresh; nothing when it cannot be read.
std::optional<EngineList> LoadEngineList(const QString &path);
