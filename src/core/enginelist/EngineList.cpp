#include "core/enginelist/EngineList.h"

#include "core/storage/DatabaseSizeLimit.h"
#include "core/text/CodePage.h"
#include "core/text/Sha256.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <array>
#include <cerrno>
#include <cstdint>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Plain and Blank come first so that the scan for the end of a plain span is one comparison.
enum CharClass : unsigned char {
    Plain,
    Blank,
    Quote,
    Separator,
    LineEnd
};

constexpr std::array<unsigned char, 256> charClasses()
{
    std::array<unsigned char, 256> classes{};
    classes[','] = Separator;
    classes['\r'] = LineEnd;
    classes['\n'] = LineEnd;
    classes['"'] = Quote;
    classes[' '] = Blank;
    classes['\t'] = Blank;
    return classes;
}

constexpr std::array<unsigned char, 256> Classes = charClasses();

unsigned char classOf(char c)
{
    return Classes[static_cast<unsigned char>(c)];
}

constexpr QByteArrayView Utf8ByteOrderMark("\xEF\xBB\xBF");

// The characters of a Windows-1252 database, by byte. A byte above 0x7F standing alone is
// never UTF-8, so the rule of submission files gives its Windows-1252 character; one table
// from that rule then decodes every field of such a file in the same way.
const std::array<char16_t, 256> &windows1252Characters()
{
    static const std::array<char16_t, 256> characters = [] {
        std::array<char16_t, 256> table{};
        for (std::size_t byte = 0; byte < table.size(); ++byte) {
            const char single = static_cast<char>(byte);
            table[byte] = CodePage::decode(QByteArrayView(&single, 1)).at(0).unicode();
        }
        return table;
    }();
    return characters;
}

QString fromWindows1252(const char *bytes, qsizetype length)
{
    const std::array<char16_t, 256> &characters = windows1252Characters();
    QString text(length, Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < length; ++i)
        out[i] = QChar(characters[static_cast<unsigned char>(bytes[i])]);
    return text;
}

constexpr std::size_t HugePage = std::size_t(2) << 20;

// Writable memory for the text of a database, which the copy fills. Fresh memory faulted in
// page by page costs far more than reading and splitting the file: on the benchmark's
// 1,000,000-line database, 4 KiB pages cost about 170 ms of CPU when the copy faults them in,
// 100 ms when populated in bulk, and 14 ms as 2 MiB pages, against some 20 ms for the rest of
// the load. So the memory starts on a 2 MiB boundary, where the system may back it with such
// pages, and is populated before the copy. Nothing when no memory is left; bytes holds the
// length to unmap.
char *mapTextMemory(std::size_t &bytes)
{
    const auto pageSize = std::size_t(sysconf(_SC_PAGESIZE));
    const std::size_t length = (bytes + pageSize - 1) / pageSize * pageSize;
    void *mapped = mmap(nullptr, length + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    // The address space around the boundary was never touched; it goes back at once.
    char *const space = static_cast<char *>(mapped);
    const std::size_t head = (HugePage - reinterpret_cast<std::uintptr_t>(space) % HugePage) % HugePage;
    char *const text = space + head;
    if (head > 0)
        munmap(space, head);
    munmap(text + length, HugePage - head);
    // Both are hints: without them the copy faults the pages in itself, only more slowly.
    madvise(text, length, MADV_HUGEPAGE);
    madvise(text, length, MADV_POPULATE_WRITE);
    bytes = length;
    return text;
}

} // namespace

EngineList::~EngineList()
{
    release();
}

EngineList::EngineList(EngineList &&other) noexcept
    : m_owned(std::move(other.m_owned))
    , m_buffer(std::exchange(other.m_buffer, nullptr))
    , m_bufferSize(std::exchange(other.m_bufferSize, 0))
    , m_data(std::exchange(other.m_data, nullptr))
    , m_size(std::exchange(other.m_size, 0))
    , m_windows1252(std::exchange(other.m_windows1252, false))
    , m_sha256(std::move(other.m_sha256))
    , m_fields(std::move(other.m_fields))
{
}

EngineList &EngineList::operator=(EngineList &&other) noexcept
{
    if (this != &other) {
        release();
        m_owned = std::move(other.m_owned);
        m_buffer = std::exchange(other.m_buffer, nullptr);
        m_bufferSize = std::exchange(other.m_bufferSize, 0);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_windows1252 = std::exchange(other.m_windows1252, false);
        m_sha256 = std::move(other.m_sha256);
        m_fields = std::move(other.m_fields);
    }
    return *this;
}

void EngineList::release()
{
    if (m_buffer)
        munmap(m_buffer, std::size_t(m_bufferSize));
    m_buffer = nullptr;
}

QString EngineList::at(qsizetype index) const
{
    return decode(bytesAt(index));
}

QByteArrayView EngineList::bytesAt(qsizetype index) const
{
    const Field &field = m_fields[std::size_t(index)];
    return QByteArrayView(m_data + field.begin, field.length);
}

QString EngineList::decode(QByteArrayView bytes) const
{
    if (m_windows1252)
        return fromWindows1252(bytes.data(), bytes.size());
    // Only the mark at the start of the file is dropped; one that starts a later field is a
    // character of that address, which QString::fromUtf8 would drop too.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return utf8.decode(bytes);
}

qsizetype EngineList::memoryUsed() const
{
    const qsizetype text = m_buffer ? m_bufferSize : m_owned.size();
    return text + qsizetype(m_fields.capacity() * sizeof(Field));
}

void EngineList::forEachEntry(QByteArray text, const EntryVisitor &visit)
{
    EngineList list;
    list.m_owned = std::move(text);
    list.m_data = list.m_owned.data();
    list.m_size = list.m_owned.size();
    list.readEncoding();
    list.parseFields(
        [&list, &visit](quint32 begin, quint32 length) { visit(QByteArrayView(list.m_data + begin, length), list); });
}

// A field with quotes is assembled over its own bytes: quotes are dropped and toggle
// protection, and blanks outside them at either end are dropped. The result is never longer
// than the bytes it comes from, so it fits where it stood. Quotes protect commas only: were
// they to protect line ends too, one stray quote would join every later line into one bad
// address, and none of those pages would be posted to.
char *EngineList::assembleQuotedField(char *p, const char *end, quint32 &length)
{
    char *const begin = p;
    char *out = p;
    char *keep = p; // the end of the field without trailing unprotected blanks
    bool inQuotes = false;
    for (; p < end; ++p) {
        const unsigned char cls = classOf(*p);
        if (cls == Quote) {
            inQuotes = !inQuotes;
            continue;
        }
        if (cls == LineEnd || (!inQuotes && cls == Separator))
            break;
        if (!inQuotes && cls == Blank && out == begin)
            continue;
        *out++ = *p;
        if (inQuotes || cls != Blank)
            keep = out;
    }
    length = quint32(keep - begin);
    return p;
}

EngineList EngineList::parse(QByteArray text)
{
    EngineList list;
    list.m_owned = std::move(text);
    list.m_data = list.m_owned.data();
    list.m_size = list.m_owned.size();
    list.splitText();
    return list;
}

EngineList EngineList::fromAddresses(const QStringList &addresses)
{
    EngineList list;
    for (const QString &address : addresses) {
        const QByteArray utf8 = address.toUtf8();
        list.m_fields.push_back({quint32(list.m_owned.size()), quint32(utf8.size())});
        list.m_owned.append(utf8);
    }
    list.m_data = list.m_owned.data();
    list.m_size = list.m_owned.size();
    return list;
}

std::optional<EngineList> EngineList::load(const QString &path)
{
    // Without O_NONBLOCK, opening a pipe in place of the file would wait for a writer for ever;
    // readFile() turns it away like any other file that is not a regular one.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    EngineList list;
    const bool read = list.readFile(fd);
    ::close(fd);
    if (!read)
        return std::nullopt;
    list.splitText();
    return list;
}

QString EngineList::unreadable(const QString &path)
{
    struct stat info {
    };
    const QString shown = QDir::toNativeSeparators(path);
    if (::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode)
        && info.st_size > MaximumDatabaseBytes)
        return QStringLiteral("%1 is larger than %2 MiB").arg(shown).arg(MaximumDatabaseBytes / (1024 * 1024));
    return QStringLiteral("%1 cannot be read").arg(shown);
}

// The whole file is copied in, never mapped: a mapping of lot.vl would show a file rewritten
// in place to the rest of the run as slices of the new bytes at the old offsets, and would end
// the program with SIGBUS once the file was cut shorter.
bool EngineList::readFile(int fd)
{
    struct stat info {
    };
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > MaximumDatabaseBytes)
        return false;
    if (info.st_size == 0)
        return true;
    // Fields with quotes are assembled in place, so the memory is writable; unmapping gives it
    // back to the system as soon as the run ends.
    std::size_t mapped = std::size_t(info.st_size);
    m_buffer = mapTextMemory(mapped);
    if (!m_buffer)
        return false;
    m_bufferSize = qsizetype(mapped);
    const qsizetype size = info.st_size;
    qsizetype filled = 0;
    while (filled < size) {
        const ssize_t got = ::read(fd, m_buffer + filled, std::size_t(size - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        // Cut shorter since fstat(): what it holds now is the database.
        if (got == 0)
            break;
        filled += got;
    }
    m_data = m_buffer;
    m_size = filled;
    return true;
}

void EngineList::splitText()
{
    // Taken now: splitting assembles quoted fields over the text's own bytes.
    m_sha256 = Sha256Hex(QByteArrayView(m_data, m_size));
    readEncoding();
    // A typical line of about 40 bytes gives the guess for the number of fields.
    m_fields.reserve(std::size_t(m_size / 32 + 1));
    parseFields([this](quint32 begin, quint32 length) { m_fields.push_back({begin, length}); });
}

void EngineList::readEncoding()
{
    // The mark tells how the text is written; it is no part of the first address.
    if (QByteArrayView(m_data, m_size).startsWith(Utf8ByteOrderMark)) {
        m_data += Utf8ByteOrderMark.size();
        m_size -= Utf8ByteOrderMark.size();
    }
    // Decided for the whole file, as for submission files: an address of a Windows-1252 file
    // whose bytes happen to form UTF-8 still reads as Windows-1252.
    m_windows1252 = !QByteArrayView(m_data, m_size).isValidUtf8();
}

template<typename AddField> void EngineList::parseFields(AddField &&addField)
{
    char *const data = m_data;
    char *const end = data + m_size;
    char *p = data;

    while (p < end) {
        // Unquoted fields, the usual case, are one span of the text, taken where it stands.
        char *start = p;
        while (p < end && classOf(*p) <= Blank)
            ++p;
        if (p < end && *p == '"') {
            quint32 length = 0;
            p = assembleQuotedField(start, end, length);
            addField(quint32(start - data), length);
        } else {
            char *last = p;
            while (start < last && classOf(*start) == Blank)
                ++start;
            while (last > start && classOf(last[-1]) == Blank)
                --last;
            addField(quint32(start - data), quint32(last - start));
        }
        if (p == end)
            break;
        if (*p == ',') {
            ++p;
            // A comma at the very end still announces one more, empty, field.
            if (p == end)
                addField(quint32(p - data), 0);
            continue;
        }
        // A line end; CR LF counts as one.
        if (*p == '\r' && p + 1 < end && p[1] == '\n')
            ++p;
        ++p;
    }
}

std::optional<EngineList> LoadEngineList(const QString &path)
{
    return EngineList::load(path);
}
