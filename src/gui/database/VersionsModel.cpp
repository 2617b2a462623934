/*
 * Shows the kept database versions as a table, one row each, in the order setVersions received
 * them. Views read it through data, which chooses by role first and by column second, and takes
 * its longer wording from the static helpers. The live version stands out in bold, and one without
 * a web address gets a warning icon and tooltip in its note. rowOf and live search the same list,
 * so their answers hold until the next setVersions.
 */
#include "gui/database/VersionsModel.h"

#include "gui/history/RunsModel.h"

#include <QApplication>
#include <QFont>
#include <QStyle>

#include <algorithm>

VersionsModel::VersionsModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void VersionsModel::setVersions(QList<DatabaseVersion> versions)
{
    beginResetModel();
    m_versions = std::move(versions);
    endResetModel();
}

int VersionsModel::rowOf(qint64 versionId) const
{
    const auto found = std::find_if(m_versions.cbegin(), m_versions.cend(),
                                    [versionId](const DatabaseVersion &version) { return version.id == versionId; });
    // The distance from the start is the row: with ids 5, 4 and 3 listed, rowOf(3) gives 2.
    return found == m_versions.cend() ? -1 : int(found - m_versions.cbegin());
}

std::optional<DatabaseVersion> VersionsModel::live() const
{
    const auto found = std::find_if(m_versions.cbegin(), m_versions.cend(),
                                    [](const DatabaseVersion &version) { return version.live; });
    // Hands out a copy, which stays valid after setVersions replaces the list. The result is empty
    // when no version is marked live.
    return found == m_versions.cend() ? std::nullopt : std::optional(*found);
}

int VersionsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_versions.size());
}

int VersionsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString VersionsModel::noteText(const DatabaseVersion &version)
{
    // Both notes together give "live, no web address"; neither gives an empty text.
    QStringList notes;
    if (version.live)
        notes.append(QStringLiteral("live"));
    if (version.hasNoWebAddress())
        notes.append(QStringLiteral("no web address"));
    return notes.join(QStringLiteral(", "));
}

// Worded from the id alone, without a look at the list: version 7 gives "against version 6, the
// version before it", even when version 6 is no longer kept.
QString VersionsModel::comparedWith(const DatabaseVersion &version)
{
    // Ids are handed out one above the highest, and rows only ever go from the oldest end, so
    // the newest version when this one was saved is the one numbered just below it.
    return version.id > 1 ? QStringLiteral("against version %1, the version before it").arg(version.id - 1)
                          : QStringLiteral("against no version: it is the first one kept");
}

QString VersionsModel::noWebAddressWarning()
{
    return QStringLiteral("This version holds no web address (http:// or https://): a run from it would post "
                          "nowhere. It may be an error page saved in place of a list.");
}

QVariant VersionsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_versions.size())
        return {};
    const DatabaseVersion &version = m_versions.at(index.row());
    const auto column = Column(index.column());
    switch (role) {
    case Qt::TextAlignmentRole: {
        // Lists the text columns, so every other one, From included, is aligned right as a number.
        // A new text column has to be added here.
        const bool number = column != SavedAt && column != Source && column != LiveSince && column != Note;
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    case Qt::FontRole:
        if (version.live) {
            // Only the weight is set; Qt's styled delegate fills in the rest from the view's own
            // font.
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::DecorationRole:
        if (column == Note && version.hasNoWebAddress())
            return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        return {};
    case Qt::ToolTipRole:
        // Asked before the live case, so a live version without a web address shows the warning in
        // its Note tooltip and not the sentence about the next run.
        if ((column == Note || column == WebAddresses) && version.hasNoWebAddress())
            return noWebAddressWarning();
        if (column == Note && version.live)
            return QStringLiteral("lot.vl holds this version: the next run posts to its pages.");
        if (column == Id)
            return QStringLiteral("SHA-256 %1").arg(version.sha256);
        if (column == Added || column == Removed)
            return QStringLiteral("Distinct entries %1").arg(comparedWith(version));
        // A parent with any source other than Restored is described as the origin of a pruned
        // version. A new source that sets a parent needs its own wording here.
        if (column == From && version.parent)
            return version.source == VersionSource::Restored
                       ? QStringLiteral("The bytes of version %1, made live again").arg(*version.parent)
                       : QStringLiteral("Version %1 without the pages that kept failing").arg(*version.parent);
        return {};
    case Qt::DisplayRole: break;
    default: return {};
    }
    switch (column) {
    case Id: return version.id;
    case SavedAt: return RunsModel::localTime(version.savedAt);
    case Source: return VersionSources::text(version.source);
    case Pages: return version.pages;
    case WebAddresses: return version.webAddresses;
    case Added: return version.added;
    case Removed: return version.removed;
    // No parent leaves the cell empty instead of showing a 0, and an invalid time does the same
    // for LiveSince below.
    case From: return version.parent ? QVariant(*version.parent) : QVariant();
    case LiveSince:
        return version.becameLiveAt.isValid() ? QVariant(RunsModel::localTime(version.becameLiveAt)) : QVariant();
    case Note: return noteText(version);
    // Named so that the switch covers the whole enum and the compiler can warn when a new column
    // is left out.
    case ColumnCount: break;
    }
    return {};
}

QVariant VersionsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The range is checked ahead of both the cast to Column and the lookup in Titles. Row headers
    // go to the base class, which numbers them.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::ToolTipRole) {
        switch (Column(section)) {
        case Added: return QStringLiteral("Entries this version has that the version before it lacked");
        case Removed: return QStringLiteral("Entries of the version before it that this version lacks");
        case From: return QStringLiteral("The version a restored or pruned one was made from");
        case LiveSince: return QStringLiteral("When lot.vl last came to hold this version");
        default: return {};
        }
    }
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Follows the order of Column. A column added without a title still compiles, but its header
    // stays blank.
    static const char *const Titles[ColumnCount] = {"Version", "Saved at", "Source", "Pages",      "Web addresses",
                                                    "Added",   "Removed",  "From",   "Live since", "Note"};
    return QString::fromLatin1(Titles[section]);
}
