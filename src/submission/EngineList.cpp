#include "submission/EngineList.h"

#include <QFile>

#include <array>

namespace {

// Plain and Blank come first so that the scan for the end of a plain span is one comparison.
enum CharClass : unsigned char { Plain, Blank, Quote, Separator, LineEnd };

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

bool isBlank(char c)
{
    return Classes[static_cast<unsigned char>(c)] == Blank;
}

} // namespace

QString EngineList::at(qsizetype index) const
{
    const qsizetype begin = index == 0 ? 0 : m_ends[std::size_t(index - 1)];
    return QString::fromUtf8(m_text.constData() + begin, m_ends[std::size_t(index)] - begin);
}

qsizetype EngineList::memoryUsed() const
{
    return m_text.capacity() + qsizetype(m_ends.capacity() * sizeof(qsizetype));
}

void EngineList::append(const char *data, qsizetype length)
{
    m_text.append(data, length);
    m_ends.push_back(m_text.size());
}

// Assembles a field that contains quotes: quotes are dropped and toggle protection, blanks
// outside them at either end are dropped.
const char *EngineList::appendQuotedField(const char *p, const char *end)
{
    QByteArray field;
    qsizetype keep = 0; // the field's length without trailing unprotected blanks
    bool inQuotes = false;
    for (; p < end; ++p) {
        const unsigned char cls = Classes[static_cast<unsigned char>(*p)];
        if (cls == Quote) {
            inQuotes = !inQuotes;
            continue;
        }
        if (!inQuotes && (cls == Separator || cls == LineEnd))
            break;
        if (!inQuotes && cls == Blank && field.isEmpty())
            continue;
        field.append(*p);
        if (inQuotes || cls != Blank)
            keep = field.size();
    }
    append(field.constData(), keep);
    return p;
}

EngineList EngineList::parse(QByteArrayView text)
{
    EngineList list;
    list.m_text.reserve(text.size());
    const char *const end = text.data() + text.size();
    const char *p = text.data();

    while (p < end) {
        // Unquoted fields, the usual case, are one span of the file copied in one go.
        const char *start = p;
        while (p < end && Classes[static_cast<unsigned char>(*p)] <= Blank)
            ++p;
        if (p < end && *p == '"') {
            p = list.appendQuotedField(start, end);
        } else {
            const char *first = start;
            const char *last = p;
            while (first < last && isBlank(*first))
                ++first;
            while (last > first && isBlank(last[-1]))
                --last;
            list.append(first, last - first);
        }
        if (p == end)
            break;
        if (*p == ',') {
            ++p;
            // A comma at the very end still announces one more, empty, field.
            if (p == end)
                list.append(nullptr, 0);
            continue;
        }
        // A line end; CR LF counts as one.
        if (*p == '\r' && p + 1 < end && p[1] == '\n')
            ++p;
        ++p;
    }
    return list;
}

std::optional<EngineList> LoadEngineList(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (file.size() == 0)
        return EngineList{};
    if (const uchar *mapped = file.map(0, file.size()))
        return EngineList::parse(QByteArrayView(reinterpret_cast<const char *>(mapped), file.size()));
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return EngineList::parse(content);
}
