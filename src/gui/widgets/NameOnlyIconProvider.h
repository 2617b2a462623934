#pragma once

#include <QFileIconProvider>
#include <QMimeDatabase>

// The icons and type names of a file dialog, told from each file's name alone. Qt's own
// provider opens every file the dialog lists, again whenever the folder changes, to read its
// first bytes. In the data folder those files are history.sqlite and its -wal and -shm, and
// closing any descriptor of them drops every SQLite lock this process holds there: another
// Velocast process would then take this one's history for unused and delete or reset the
// write-ahead log it still reads.
class NameOnlyIconProvider : public QFileIconProvider
{
public:
    // One for every dialog, never destroyed: a dialog's folder model may still ask it while
    // the dialog goes away.
    static NameOnlyIconProvider *instance();

    QIcon icon(IconType type) const override;
    QIcon icon(const QFileInfo &info) const override;
    QString type(const QFileInfo &info) const override;

private:
    QMimeDatabase m_mimeTypes;
};
