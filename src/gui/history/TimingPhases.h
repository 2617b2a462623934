#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

#include <array>

class QPainter;
struct TargetRecord;

// Where one request's time went, for the timing bar of the History window. The history keeps
// each phase as the time from the request's start until the phase ended; a bar needs how
// long each phase itself took.
namespace TimingPhases {

enum Phase {
    Lookup,
    Connect,
    Tls,
    Waiting,
    Receiving,
    Count
};

using Durations = std::array<double, Count>;

// Milliseconds spent in each phase. A request that ended early (refused connection, reset,
// time-out) spent the rest of its time in the phase it had not finished; the phases after
// that took none. A plain HTTP address has no TLS phase.
Durations durations(const TargetRecord &target);

QString name(Phase phase);
// Tells the phases apart also for people who do not see every hue well: they differ in
// lightness as much as in colour.
QColor colour(Phase phase);

// Tells the phases apart without their colours: each has a pattern of its own (the one that
// usually takes longest, waiting, is plain).
Qt::BrushStyle pattern(Phase phase);
// One phase's stretch of a bar, or its swatch in the legend: the pattern in the phase's colour
// over a lighter shade of it.
void paint(QPainter &painter, const QRectF &area, Phase phase);

// "12.5", with more decimals for the fractions of a millisecond loopback requests take.
QString number(double ms);
// "12.5 ms", with more decimals for the fractions of a millisecond loopback requests take.
QString milliseconds(double ms);
// Each phase with its time, for a tooltip and for screen readers.
QString describe(const TargetRecord &target);

} // namespace TimingPhases
