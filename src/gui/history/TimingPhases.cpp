/*
 * Turns the end times kept for one request into the time each phase took, and supplies the name,
 * colour and pattern a phase is shown with. durations does the calculating; describe builds its
 * text from the result, leaving out phases that took no time, and paint fills one stretch from
 * colour and pattern. These are free functions that keep no state between calls.
 */
#include "gui/history/TimingPhases.h"

#include "core/history/TargetRecord.h"

#include <QBrush>
#include <QPainter>
#include <QStringList>

#include <optional>

namespace TimingPhases {
namespace {

// Receiving ends when the request does, so it has no field of its own and takes totalMs.
std::optional<double> endOf(const TargetRecord &target, Phase phase)
{
    switch (phase) {
    case Lookup: return target.nameLookupMs;
    case Connect: return target.connectMs;
    case Tls: return target.tlsMs;
    case Waiting: return target.firstByteMs;
    case Receiving:
    case Count: break;
    }
    return target.totalMs;
}

} // namespace

Durations durations(const TargetRecord &target)
{
    Durations spent{};
    if (!target.totalMs || *target.totalMs <= 0)
        return spent;
    const double total = *target.totalMs;
    const bool secure = target.address.startsWith(QLatin1String("https:"), Qt::CaseInsensitive);
    double reached = 0;
    // For an https address with ends at 5, 20, 50 and 120 ms and a total of 130, the phases get 5,
    // 15, 30, 70 and 10. Had connect been 0, it would lie before reached (5), so connect would get
    // the remaining 125 and the loop would end there.
    for (int index = 0; index < Count; ++index) {
        const auto phase = Phase(index);
        // reached stays at the end of connect, so waiting is counted from there.
        if (phase == Tls && !secure)
            continue;
        // A phase that never ended is reported unset or as 0, which is before the phase it
        // follows.
        const std::optional<double> end = endOf(target, phase);
        if (end && *end >= reached && *end <= total) {
            spent[phase] = *end - reached;
            reached = *end;
            continue;
        }
        spent[phase] = total - reached;
        break;
    }
    return spent;
}

QString name(Phase phase)
{
    switch (phase) {
    case Lookup: return QStringLiteral("lookup");
    case Connect: return QStringLiteral("connect");
    case Tls: return QStringLiteral("TLS");
    case Waiting: return QStringLiteral("waiting");
    case Receiving:
    case Count: break;
    }
    return QStringLiteral("receiving");
}

QColor colour(Phase phase)
{
    switch (phase) {
    case Lookup: return QColor(0x00, 0x7c, 0x8a);
    case Connect: return QColor(0xf0, 0x9a, 0x30);
    case Tls: return QColor(0x7b, 0x3f, 0xa8);
    case Waiting: return QColor(0x8c, 0xd1, 0x7d);
    case Receiving:
    case Count: break;
    }
    return QColor(0x2f, 0x5f, 0xc4);
}

Qt::BrushStyle pattern(Phase phase)
{
    switch (phase) {
    case Lookup: return Qt::BDiagPattern;
    case Connect: return Qt::Dense4Pattern;
    case Tls: return Qt::CrossPattern;
    case Waiting: return Qt::SolidPattern;
    case Receiving:
    case Count: break;
    }
    return Qt::VerPattern;
}

void paint(QPainter &painter, const QRectF &area, Phase phase)
{
    const QColor full = colour(phase);
    // The other patterns leave gaps, which show this lighter shade; a solid fill would cover it.
    if (pattern(phase) != Qt::SolidPattern)
        painter.fillRect(area, full.lighter(170));
    painter.fillRect(area, QBrush(full, pattern(phase)));
}

QString number(double ms)
{
    // 0.4256 becomes "0.426", 12.53 becomes "12.5" and 250.4 becomes "250".
    return QString::number(ms, 'f', ms < 1 ? 3 : ms < 100 ? 1 : 0);
}

QString milliseconds(double ms)
{
    return number(ms) + QStringLiteral(" ms");
}

QString describe(const TargetRecord &target)
{
    const Durations spent = durations(target);
    QStringList parts;
    for (int index = 0; index < Count; ++index) {
        if (spent[index] > 0)
            parts.append(QStringLiteral("%1 %2").arg(name(Phase(index)), milliseconds(spent[index])));
    }
    return parts.isEmpty() ? QStringLiteral("no times measured") : parts.join(QStringLiteral(", "));
}

} // namespace TimingPhases
