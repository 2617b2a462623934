/*
 * Holds the recorded runs as table rows and turns each record's fields into cell text, alignment
 * and tooltips. setRuns takes a whole new list each time and compares its ids with the list held,
 * so that the view hears of inserted rows and changed cells where possible and of a reset
 * otherwise. The lookups and data read m_runs, so they answer for the last list given. The text
 * helpers at the end are static and work from a record or a time alone.
 */
#include "gui/history/RunsModel.h"

#include "core/indexnow/IndexNowResponse.h"

#include <QLocale>

#include <algorithm>

RunsModel::RunsModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

bool RunsModel::setRuns(QList<RunRecord> runs)
{
    // Runs only come on top (a new run has the highest id) or go (deleted); a list that
    // merely grew on top keeps every other row where its selection is.
    const qsizetype added = runs.size() - m_runs.size();
    // The test for added >= 0 must come first, as a negative offset would start before the new
    // list. With ids 5, 4, 3 held and 6, 5, 4, 3 read, added is 1 and the old ids match from the
    // second place on. One run gone and one come leaves added at 0, but the ids differ, so the
    // model resets.
    const bool sameBelow = added >= 0
                           && std::equal(m_runs.cbegin(), m_runs.cend(), runs.cbegin() + added,
                                         [](const RunRecord &old, const RunRecord &now) { return old.id == now.id; });
    if (!sameBelow) {
        beginResetModel();
        m_runs = std::move(runs);
        endResetModel();
        return false;
    }
    if (added > 0) {
        beginInsertRows({}, 0, int(added) - 1);
        m_runs = std::move(runs);
        endInsertRows();
    } else {
        m_runs = std::move(runs);
    }
    // Rows that stayed may hold a new outcome or new counts, so they are all announced as changed.
    // A list that was empty before has no such rows, and index(added, 0) would lie past the end.
    if (m_runs.size() > added)
        emit dataChanged(index(int(added), 0), index(int(m_runs.size()) - 1, ColumnCount - 1));
    return true;
}

int RunsModel::rowOf(qint64 runId) const
{
    const auto found = std::find_if(m_runs.cbegin(), m_runs.cend(),
                                    [runId](const RunRecord &run) { return run.id == runId; });
    return found == m_runs.cend() ? -1 : int(found - m_runs.cbegin());
}

bool RunsModel::anyRunning() const
{
    return std::any_of(m_runs.cbegin(), m_runs.cend(),
                       [](const RunRecord &run) { return run.outcome == RunOutcome::Running; });
}

int RunsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_runs.size());
}

int RunsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant RunsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_runs.size())
        return {};
    const RunRecord &run = m_runs.at(index.row());
    if (role == Qt::TextAlignmentRole) {
        const bool number = index.column() != Started && index.column() != Outcome && index.column() != Site
                            && index.column() != IndexNow;
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    if (role == Qt::ToolTipRole && index.column() == Site)
        return run.start.title.isEmpty() ? run.start.url : run.start.title + QStringLiteral("\n") + run.start.url;
    if (role == Qt::ToolTipRole && index.column() == IndexNow)
        return indexNowText(run);
    if (role != Qt::DisplayRole)
        return {};
    switch (Column(index.column())) {
    case Id: return run.id;
    case Started: return localTime(run.startedAt);
    case Outcome: return RunVocabulary::text(run.outcome);
    case Pages: return run.start.pages;
    case Accepted: return run.accepted;
    case Refused: return run.refused;
    case Failed: return run.failed;
    case Site: return run.start.url;
    case IndexNow: return indexNowSummary(run);
    case ColumnCount: break;
    }
    return {};
}

QVariant RunsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The order must follow Column, since the section number picks the title.
    static const char *const Titles[ColumnCount] = {"Run",     "Started", "Outcome", "Pages",   "Accepted",
                                                    "Refused", "Failed",  "Site",    "IndexNow"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(Titles[section]) : QVariant();
}

QString RunsModel::localTime(const QDateTime &time)
{
    if (!time.isValid())
        return {};
    const QLocale locale;
    const QDateTime local = time.toLocalTime();
    // Only the date follows the locale; the time is fixed to 24 hours with seconds.
    return locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ')
           + local.time().toString(QStringLiteral("HH:mm:ss"));
}

QString RunsModel::indexNowSummary(const RunRecord &run)
{
    // "202 Accepted" of "202 Accepted: the addresses were received; …"; the tooltip has it all.
    const QString text = indexNowText(run);
    // Only a status text is cut at its first colon; an error is given whole, as a colon may stand
    // anywhere in it.
    return run.indexNowStatus ? text.section(QLatin1Char(':'), 0, 0) : text;
}

QString RunsModel::indexNowText(const RunRecord &run)
{
    if (run.indexNowStatus)
        return QStringLiteral("%1 %2").arg(*run.indexNowStatus).arg(IndexNowResponse::text(*run.indexNowStatus));
    return run.indexNowError;
}
