#include "core/submission/EngineList.h"

#include "FuzzSupport.h"

#include <QHashFunctions>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <vector>

// Any text read as an engine database gives the fields that a plain, one character at a time
// reading of the field rules gives, both when parsed from memory and when mapped from a file.
// The fast reader takes spans of the text and assembles quoted fields in place; comparing
// every entry with this reading also shows an entry that reaches outside its field.

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::vector<QByteArray> referenceFields(const QByteArray &text)
{
    struct Byte {
        char value;
        bool quoted;
    };
    std::vector<QByteArray> fields;
    std::vector<Byte> field;
    bool inQuotes = false;
    bool pending = false; // a field has begun, or a comma announced one
    const auto finish = [&] {
        std::size_t first = 0;
        std::size_t last = field.size();
        while (first < last && !field[first].quoted && isBlank(field[first].value))
            ++first;
        while (last > first && !field[last - 1].quoted && isBlank(field[last - 1].value))
            --last;
        QByteArray bytes;
        for (std::size_t i = first; i < last; ++i)
            bytes.append(field[i].value);
        fields.push_back(bytes);
        field.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool lineEnd = c == '\r' || c == '\n';
        if (c == '"') {
            inQuotes = !inQuotes;
            pending = true;
        } else if (lineEnd || (!inQuotes && c == ',')) {
            // Quotes protect commas; a line end ends the field and any quote left open.
            finish();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            inQuotes = false;
            pending = c == ',';
        } else {
            field.push_back({c, inQuotes});
            pending = true;
        }
    }
    if (pending)
        finish();
    return fields;
}

void checkFields(const EngineList &list, const std::vector<QByteArray> &expected)
{
    fuzzCheck(list.size() == qsizetype(expected.size()), "number of fields");
    for (qsizetype i = 0; i < list.size(); ++i)
        fuzzCheck(list.at(i) == QString::fromUtf8(expected[std::size_t(i)]), "text of a field");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QTemporaryDir folder;
    static const QString path = folder.filePath(QStringLiteral("lot.vl"));

    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::vector<QByteArray> expected = referenceFields(text);
    checkFields(EngineList::parse(text), expected);

    // Writing and mapping a file costs many times the parse, so one input in eight takes that
    // way too; chosen by its hash, so that a failing input fails again on its own.
    if (qHash(text) % 8 != 0)
        return 0;
    writeInputFile(path, text);
    const std::optional<EngineList> loaded = LoadEngineList(path);
    fuzzCheck(loaded.has_value(), "loading the database file");
    checkFields(*loaded, expected);
    return 0;
}
