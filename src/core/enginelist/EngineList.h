#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// The FFA page addresses of one run, in file order. load() reads the whole database into
// memory of the list's own and closes the file at once, so a run posts to what lot.vl held
// when it began, whatever an editor, a copy or a download does to the file afterwards. The
// entries stay where they stand in that text and are decoded one by one as the run reaches
// them: a database of a million lines costs little more than the file.
class EngineList
{
public:
    EngineList() = default;
    ~EngineList();
    EngineList(EngineList &&other) noexcept;
    EngineList &operator=(EngineList &&other) noexcept;
    EngineList(const EngineList &) = delete;
    EngineList &operator=(const EngineList &) = delete;

    // Splits engine database text into fields: CR LF, CR, LF and commas end a field; double
    // quotes are dropped and protect the commas between them, but a line end always ends a
    // field, so a stray quote costs one entry and not the rest of the file; blanks around the
    // unquoted part of a field are dropped; an empty line is an empty field.
    // The text is UTF-8 when all of it is valid UTF-8, and Windows-1252 otherwise, as the
    // databases of the classic program's day are, so that no byte is ever replaced and every
    // request goes to the address the file names. A leading UTF-8 byte-order mark is dropped.
    static EngineList parse(QByteArray text);
    // Nothing when the file cannot be read or is larger than an engine database may be
    // (MaximumDatabaseBytes, the limit of a download and an import).
    static std::optional<EngineList> load(const QString &path);
    // Why load() gives nothing for path: "PATH is larger than 64 MiB" or "PATH cannot be read".
    static QString unreadable(const QString &path);
    // Goes through the entries of text as parse() reads them, one at a time and keeping none of
    // their places, for counting a text that may hold tens of millions of them. visit gets each
    // entry's bytes in the text's own encoding (equal bytes are equal entries; they stay valid
    // until forEachEntry returns) and the list, whose decode() gives the entry's text.
    using EntryVisitor = std::function<void(QByteArrayView bytes, const EngineList &text)>;
    static void forEachEntry(QByteArray text, const EntryVisitor &visit);
    // The entry that bytes given to an EntryVisitor, or any bytes of this list's text, stand for.
    QString decode(QByteArrayView bytes) const;
    // Each address one entry, exactly as given: the targets of a run that was not read from a
    // database (the pages a resubmit or a resume goes to).
    static EngineList fromAddresses(const QStringList &addresses);

    qsizetype size() const { return qsizetype(m_fields.size()); }
    bool isEmpty() const { return m_fields.empty(); }
    QString at(qsizetype index) const;
    // The entry's bytes as the text holds them, in its encoding: equal bytes are equal entries.
    QByteArrayView bytesAt(qsizetype index) const;
    // How the text is written: Windows-1252 when it is not all valid UTF-8.
    bool isWindows1252() const { return m_windows1252; }

    // The SHA-256 of the bytes the list was read from, in lower-case hexadecimal, taken
    // before anything was split; empty for a list made from addresses.
    const QString &sha256() const { return m_sha256; }

    // Bytes held, for measuring how lean the list is.
    qsizetype memoryUsed() const;

private:
    // Offsets fit 32 bits: load() refuses larger databases.
    struct Field {
        quint32 begin;
        quint32 length;
    };

    bool readFile(int fd);
    void splitText();
    // Drops the byte-order mark and decides the encoding.
    void readEncoding();
    // Calls addField(begin, length) for each field in order.
    template<typename AddField> void parseFields(AddField &&addField);
    // Assembles the quoted field that begins at p over its own bytes; its length then ends up
    // in length. Where the field ends.
    static char *assembleQuotedField(char *p, const char *end, quint32 &length);
    void release();

    QByteArray m_owned; // text given in memory,
    char *m_buffer = nullptr; // or the file read into an anonymous mapping
    qsizetype m_bufferSize = 0;
    char *m_data = nullptr;
    qsizetype m_size = 0;
    bool m_windows1252 = false;
    QString m_sha256;
    std::vector<Field> m_fields;
};

// Reads the engine database afresh from path (lot.vl, for a run: DataLocations::liveFile);
// nothing when it cannot be read.
std::optional<EngineList> LoadEngineList(const QString &path);
