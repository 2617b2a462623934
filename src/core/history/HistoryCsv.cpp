/*
 * Builds one CSV record from column names or from values. Text is quoted field by field before
 * joined() adds the separators, so a comma inside a value cannot split it.
 */
#include "core/history/HistoryCsv.h"

#include "core/text/CsvField.h"

namespace HistoryCsv {

namespace {

QString field(const QVariant &value)
{
    // Must come before the type switch: a null double would otherwise print as 0.000.
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    // Microseconds are what the transfer measures; more digits would only be noise.
    case QMetaType::Double: return QString::number(value.toDouble(), 'f', 3);
    case QMetaType::QString: return CsvField(value.toString());
    // Integers, for example, become plain digits without quoting.
    default: return value.toString();
    }
}

QByteArray joined(const QStringList &fields)
{
    return (fields.join(QLatin1Char(',')) + QLatin1String("\r\n")).toUtf8();
}

} // namespace

QByteArray line(const QStringList &names)
{
    QStringList fields;
    for (const QString &name : names)
        fields.append(CsvField(name));
    return joined(fields);
}

QByteArray line(const QVariantList &values)
{
    QStringList fields;
    for (const QVariant &value : values)
        fields.append(field(value));
    return joined(fields);
}

} // namespace HistoryCsv
