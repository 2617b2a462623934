/*
 * Lists the addresses of one announcement, read from the history page by page as the view scrolls.
 * showAnnouncement starts over and loads the first page; fetchMore appends the page that m_next
 * points to, until a short page or a failed read sets m_atEnd. refreshLoaded reads the loaded rows
 * again to bring their answers up to date. The history is held as a plain pointer, so it must
 * outlive its use here, and read errors leave through readFailed.
 */
#include "gui/history/AnnouncedAddressesModel.h"

#include "core/net/HttpStatusText.h"
#include "gui/history/RunsModel.h"

#include <algorithm>

AnnouncedAddressesModel::AnnouncedAddressesModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void AnnouncedAddressesModel::showAnnouncement(const AnnouncementHistory *history, std::optional<qint64> id)
{
    beginResetModel();
    m_history = history;
    // A null history also clears the id, so an id that is set implies a history. The other methods
    // rely on this and test only m_id or m_atEnd before using m_history.
    m_id = history ? id : std::nullopt;
    m_addresses.clear();
    m_next = {};
    m_next.limit = PageSize;
    m_atEnd = !m_id;
    // The reset has to end before fetchMore runs, because inserting rows is a model change of its
    // own and must not nest in it.
    endResetModel();
    // The first page at once: the view asks for more only when it is shown and scrolled.
    if (!m_atEnd)
        fetchMore({});
}

void AnnouncedAddressesModel::refreshLoaded()
{
    if (!m_id || m_addresses.isEmpty())
        return;
    AnnouncementHistory::AddressPage page;
    // One read from the start covers all that is loaded: with 250 rows on show, the limit is 250.
    page.limit = m_addresses.size();
    auto read = m_history->addresses(*m_id, page);
    if (!read) {
        emit readFailed(read.error());
        return;
    }
    // Rows count as the same when endpoint and address match at each position; state and attempts
    // may differ. Sizes are compared first, so std::equal cannot run past m_addresses.
    const bool sameRows = read->size() == m_addresses.size()
                          && std::equal(read->cbegin(), read->cend(), m_addresses.cbegin(),
                                        [](const AnnouncedAddress &now, const AnnouncedAddress &old) {
                                            return now.endpoint == old.endpoint && now.address == old.address;
                                        });
    if (!sameRows) {
        // Starts again from the first page; the reset costs the view its selection. Unchanged rows
        // take the path below, which keeps the selection and leaves m_next valid.
        showAnnouncement(m_history, m_id);
        return;
    }
    m_addresses = std::move(read.value());
    emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

int AnnouncedAddressesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_addresses.size());
}

int AnnouncedAddressesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

bool AnnouncedAddressesModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_atEnd;
}

void AnnouncedAddressesModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    auto read = m_history->addresses(*m_id, m_next);
    if (!read) {
        // Stops further loading, or the view would keep asking and report the same error again and
        // again.
        m_atEnd = true;
        emit readFailed(read.error());
        return;
    }
    // A short page is the end.
    m_atEnd = read->size() < m_next.limit;
    // Happens when the total is an exact multiple of the limit: the last full page could not show
    // that it was the last. Inserting zero rows would give beginInsertRows a last row before the
    // first.
    if (read->isEmpty())
        return;
    // Must come before the append, which moves the page's rows away.
    m_next = AnnouncementHistory::after(read.value(), m_next);
    const int first = int(m_addresses.size());
    // The last row is inclusive: 40 rows read after 100 loaded are inserted as 100 to 139.
    beginInsertRows({}, first, first + int(read->size()) - 1);
    m_addresses.append(std::move(read.value()));
    endInsertRows();
}

QVariant AnnouncedAddressesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_addresses.size())
        return {};
    const AnnouncedAddress &address = m_addresses.at(index.row());
    switch (role) {
    case Qt::DisplayRole: return display(address, index.column());
    case Qt::ToolTipRole:
        return index.column() == Address || index.column() == Endpoint ? display(address, index.column()) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter | (index.column() == Attempts ? Qt::AlignRight : Qt::AlignLeft));
    default: return {};
    }
}

QVariant AnnouncedAddressesModel::display(const AnnouncedAddress &address, int column) const
{
    switch (Column(column)) {
    case Endpoint: return address.endpoint;
    case Address: return address.address;
    // Without a status the state stands alone.
    case State:
        // The status says which refusal; an accepted address needs no number.
        return address.httpStatus && address.state != QLatin1String("accepted")
                   ? address.state + QLatin1Char(' ') + HttpStatusText::of(*address.httpStatus)
                   : address.state;
    case Attempts: return address.attempts;
    case AnsweredAt: return RunsModel::localTime(address.answeredAt);
    case ColumnCount: break;
    }
    return {};
}

QVariant AnnouncedAddressesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Matched to Column by position, so both must keep the same order.
    static const char *const Titles[ColumnCount] = {"Service", "Address", "Answer", "Attempts", "Answered"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(Titles[section]) : QVariant();
}
