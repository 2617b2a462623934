#include "core/enginelist/EngineList.h"
#include "core/text/CodePage.h"

#include "FuzzSupport.h"

#include <QHashFunctions>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <vector>

// Any bytes read as an engine database give the fields of a plain reading: the whole text
// decoded first (without its leading byte-order mark, as UTF-8 when all of it is valid UTF-8
// and by the rule of submission files otherwise), then split one character at a time by the
// field rules; both when parsed from memory and when read from a file. The fast reader takes
// spans of the bytes, assembles quoted fields in place and decodes each entry on its own;
// comparing every entry with this reading also shows an entry that reaches outside its field.

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QString referenceText(const QByteArray &bytes)
{
    QByteArrayView body(bytes);
    if (body.startsWith("\xEF\xBB\xBF"))
        body = body.sliced(3);
    // Stateless: a sequence cut off at the end is an error, not the start of more text.
    QStringDecoder utf8(QStringConverter::Utf8,
                        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const QString text = utf8.decode(body);
    return utf8.hasError() ? CodePage::decode(body) : text;
}

std::vector<QString> referenceFields(const QString &text)
{
    struct Character {
        QChar value;
        bool quoted;
    };
    std::vector<QString> fields;
    std::vector<Character> field;
    bool inQuotes = false;
    bool pending = false; // a field has begun, or a comma announced one
    const auto finish = [&] {
        std::size_t first = 0;
        std::size_t last = field.size();
        while (first < last && !field[first].quoted && isBlank(field[first].value))
            ++first;
        while (last > first && !field[last - 1].quoted && isBlank(field[last - 1].value))
            --last;
        QString characters;
        for (std::size_t i = first; i < last; ++i)
            characters.append(field[i].value);
        fields.push_back(characters);
        field.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool lineEnd = c == u'\r' || c == u'\n';
        if (c == u'"') {
            inQuotes = !inQuotes;
            pending = true;
        } else if (lineEnd || (!inQuotes && c == u',')) {
            // Quotes protect commas; a line end ends the field and any quote left open.
            finish();
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            inQuotes = false;
            pending = c == u',';
        } else {
            field.push_back({c, inQuotes});
            pending = true;
        }
    }
    if (pending)
        finish();
    return fields;
}

void checkFields(const EngineList &list, const std::vector<QString> &expected)
{
    fuzzCheck(list.size() == qsizetype(expected.size()), "number of fields");
    for (qsizetype i = 0; i < list.size(); ++i)
        fuzzCheck(list.at(i) == expected[std::size_t(i)], "text of a field");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QTemporaryDir folder;
    static const QString path = folder.filePath(QStringLiteral("lot.vl"));

    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::vector<QString> expected = referenceFields(referenceText(text));
    checkFields(EngineList::parse(text), expected);

    // Writing and reading a file costs many times the parse, so one input in eight takes that
    // way too; chosen by its hash, so that a failing input fails again on its own.
    if (qHash(text) % 8 != 0)
        return 0;
    writeInputFile(path, text);
    const std::optional<EngineList> loaded = LoadEngineList(path);
    fuzzCheck(loaded.has_value(), "loading the database file");
    checkFields(*loaded, expected);
    return 0;
}
