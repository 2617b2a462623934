#pragma once

#include "core/enginelist/DatabaseVersion.h"

#include <QAbstractTableModel>
#include <QList>

#include <optional>

// The kept engine databases, newest first, as the Engine Database window lists them. A version
// a run could post nothing from carries a warning: an error page saved in place of a list
// looks like any other download until its count of web addresses is read.
class VersionsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        Id,
        SavedAt,
        Source,
        Pages,
        WebAddresses,
        Added,
        Removed,
        From,
        LiveSince,
        Note,
        ColumnCount
    };

    explicit VersionsModel(QObject *parent = nullptr);

    void setVersions(QList<DatabaseVersion> versions);
    const DatabaseVersion &version(int row) const { return m_versions.at(row); }
    // -1 when the version is not listed.
    int rowOf(qint64 versionId) const;
    std::optional<DatabaseVersion> live() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // What a version's Added and Removed count against, in words.
    static QString comparedWith(const DatabaseVersion &version);
    // What the Note column says of a version, in words: live, no web address, both or nothing.
    static QString noteText(const DatabaseVersion &version);
    static QString noWebAddressWarning();

private:
    QList<DatabaseVersion> m_versions;
};
