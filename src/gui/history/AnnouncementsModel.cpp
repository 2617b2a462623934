/*
 * Turns a list of announcement records into table cells. The shown columns are named once in
 * columns(), and the constructor looks up each name's place among the exported values, so data()
 * can fetch a cell by position. setAnnouncements() replaces the records and chooses between a
 * reset and an insertion on top; its result tells the caller whether the view's selection
 * survived.
 */
#include "gui/history/AnnouncementsModel.h"

#include "core/history/AnnouncementColumns.h"
#include "core/history/HistoryTime.h"
#include "gui/history/RunsModel.h"

#include <algorithm>

const QList<AnnouncementsModel::Column> &AnnouncementsModel::columns()
{
    // Built on the first call and kept, so the references handed out stay valid.
    static const QList<Column> shown{
        {QStringLiteral("id"), QStringLiteral("#")},
        {QStringLiteral("started_at"), QStringLiteral("Started")},
        {QStringLiteral("channel"), QStringLiteral("Channel")},
        {QStringLiteral("outcome"), QStringLiteral("Outcome")},
        {QStringLiteral("source"), QStringLiteral("Source")},
        {QStringLiteral("addresses"), QStringLiteral("Addresses")},
        {QStringLiteral("skipped"), QStringLiteral("Skipped")},
        {QStringLiteral("front_end"), QStringLiteral("From")},
        {QStringLiteral("source_name"), QStringLiteral("File or sitemap")},
    };
    return shown;
}

AnnouncementsModel::AnnouncementsModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    const QStringList exported = AnnouncementColumns::announcements().exportedNames();
    // A name that is not exported gives -1, and data() then leaves its cells empty.
    for (const Column &column : columns())
        m_valueIndex.append(exported.indexOf(column.name));
}

bool AnnouncementsModel::setAnnouncements(QList<AnnouncementRecord> announcements)
{
    // Announcements only come on top (a new one has the highest id); a list that merely grew
    // on top keeps every other row where its selection is.
    const qsizetype added = announcements.size() - m_announcements.size();
    // With 3 rows held and 5 given, added is 2, and old rows 0 to 2 are compared with new rows 2
    // to 4. The size is tested first because a negative added would start before the new list. An
    // empty old list compares equal, so the first fill is an insertion.
    const bool sameBelow = added >= 0
                           && std::equal(m_announcements.cbegin(), m_announcements.cend(),
                                         announcements.cbegin() + added,
                                         [](const AnnouncementRecord &old, const AnnouncementRecord &now) {
                                             // Ids alone decide; a changed outcome or count must
                                             // not cost the selection.
                                             return old.id == now.id;
                                         });
    if (!sameBelow) {
        beginResetModel();
        m_announcements = std::move(announcements);
        endResetModel();
        return false;
    }
    if (added > 0) {
        // The last row is inclusive, hence the -1. Views must hear of the insertion before the
        // list changes.
        beginInsertRows({}, 0, int(added) - 1);
        m_announcements = std::move(announcements);
        endInsertRows();
    } else {
        m_announcements = std::move(announcements);
    }
    // Rows that stayed can hold new values. When the old list was empty there are none, and the
    // range would end before it starts.
    if (m_announcements.size() > added)
        emit dataChanged(index(int(added), 0), index(int(m_announcements.size()) - 1, columnCount() - 1));
    return true;
}

int AnnouncementsModel::rowOf(qint64 id) const
{
    const auto found = std::find_if(m_announcements.cbegin(), m_announcements.cend(),
                                    [id](const AnnouncementRecord &announcement) { return announcement.id == id; });
    return found == m_announcements.cend() ? -1 : int(found - m_announcements.cbegin());
}

bool AnnouncementsModel::anyRunning() const
{
    return std::any_of(m_announcements.cbegin(), m_announcements.cend(), [](const AnnouncementRecord &announcement) {
        return announcement.outcome == RunOutcome::Running;
    });
}

int AnnouncementsModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : int(m_announcements.size());
}

int AnnouncementsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns().size());
}

QVariant AnnouncementsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_announcements.size() || index.column() >= columns().size())
        return {};
    const qsizetype valueIndex = m_valueIndex.at(index.column());
    if (valueIndex < 0)
        return {};
    // Each call builds the record's whole list of values to pick one.
    const QVariant value =
        AnnouncementColumns::announcements().exportedValues(m_announcements.at(index.row())).at(valueIndex);
    // Whatever is neither text nor null counts as a number and goes to the right.
    const bool number = value.typeId() != QMetaType::QString && !value.isNull();
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    if (role == Qt::ToolTipRole && columns().at(index.column()).name == QLatin1String("source_name"))
        return value;
    if (role != Qt::DisplayRole)
        return {};
    // Times arrive as the history's text and are parsed back to be shown in local time.
    if (columns().at(index.column()).name.endsWith(QLatin1String("_at")))
        return RunsModel::localTime(HistoryTime::fromText(value.toString()));
    return value;
}

QVariant AnnouncementsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return section >= 0 && section < columns().size() ? QVariant(columns().at(section).heading) : QVariant();
}
