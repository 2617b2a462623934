/*
 * Tells icons and type names of regular files from the extension through the MIME database, and
 * leaves folders and other entries to Qt's provider.
 */
#include "gui/widgets/NameOnlyIconProvider.h"

#include <QFileInfo>

NameOnlyIconProvider *NameOnlyIconProvider::instance()
{
    static auto *const provider = new NameOnlyIconProvider;
    return provider;
}

QIcon NameOnlyIconProvider::icon(IconType type) const
{
    return QFileIconProvider::icon(type);
}

QIcon NameOnlyIconProvider::icon(const QFileInfo &info) const
{
    if (!info.isFile())
        return QFileIconProvider::icon(info);
    // MatchExtension with the bare file name keeps the lookup from reading content.
    const QMimeType mimeType = m_mimeTypes.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    // Tries the exact theme icon, then the generic one, then the plain file icon.
    return QIcon::fromTheme(mimeType.iconName(),
                            QIcon::fromTheme(mimeType.genericIconName(), QFileIconProvider::icon(File)));
}

QString NameOnlyIconProvider::type(const QFileInfo &info) const
{
    if (!info.isFile())
        return QFileIconProvider::type(info);
    const QMimeType mimeType = m_mimeTypes.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    return mimeType.comment().isEmpty() ? mimeType.name() : mimeType.comment();
}
