/*
 * Checks that SafeFile::write puts a different file in place of the old one where the folder
 * allows it, rewrites the same file where the folder takes no new files, and reports a failure
 * when neither can be done. Inode numbers tell the first two outcomes apart: the number changes
 * when another file takes the name and stays when the same file is rewritten. The fixture gives
 * each test its own temporary folder, and two of the tests withdraw its write permission before
 * the write.
 */
#include "core/storage/SafeFile.h"
#include "support/FilePermissionsEnforced.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // The marker keeps a file that cannot be opened apart from one that is empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

ino_t inodeOf(const QString &path)
{
    struct stat info {
    };
    return stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

const QFile::Permissions ReadOnlyFolder = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                                          | QFile::ReadOther | QFile::ExeOther;
const QFile::Permissions WritableFolder = ReadOnlyFolder | QFile::WriteOwner;

class SafeFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    // QTemporaryDir deletes its contents when it is destroyed, and entries can only be removed
    // from a folder that is writable.
    void TearDown() override { QFile::setPermissions(folder.path(), WritableFolder); }

    QString path(const char *name) const { return folder.filePath(QString::fromLatin1(name)); }

    QTemporaryDir folder;
};

} // namespace

TEST_F(SafeFileTest, ReplacesTheFileWholeThroughANewFileBesideIt)
{
    const QString target = path("site.vlf");
    TestEnvironment::writeFile(target, QByteArray(5000, 'o'));
    const ino_t before = inodeOf(target);

    EXPECT_EQ(SafeFile::write(target, "new\r\n"), std::nullopt);

    EXPECT_EQ(readFile(target), "new\r\n");
    EXPECT_NE(inodeOf(target), before) << "written in place";
    // Hidden files are listed too, so a leftover helper file would show up even with a leading
    // dot.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"site.vlf"});
}

TEST_F(SafeFileTest, InAFolderThatTakesNoNewFileAWritableFileIsWrittenInPlace)
{
    const QString target = path("site.vlf");
    // The old content is far longer than the 5 new bytes, so an in-place write that did not cut
    // the file short would leave old bytes behind.
    TestEnvironment::writeFile(target, QByteArray(5000, 'o'));
    const ino_t before = inodeOf(target);
    ASSERT_TRUE(QFile::setPermissions(folder.path(), ReadOnlyFolder));

    Failure error;
    {
        FilePermissionsEnforced enforced;
        ASSERT_FALSE(QFile(path("probe")).open(QIODevice::WriteOnly)) << "the folder still takes new files";
        error = SafeFile::write(target, "new\r\n");
    }

    EXPECT_EQ(error, std::nullopt);
    EXPECT_EQ(readFile(target), "new\r\n");
    EXPECT_EQ(inodeOf(target), before);
}

TEST_F(SafeFileTest, InAFolderThatTakesNoNewFileWhatCannotBeWrittenInPlaceFailsAndStaysAsItWas)
{
    const QString readOnly = path("read-only.vlf");
    TestEnvironment::writeFile(readOnly, "old\r\n");
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    ASSERT_TRUE(QFile::setPermissions(folder.path(), ReadOnlyFolder));
    // The first target exists without write permission; the second would need a new entry in the
    // folder.
    for (const QString &target : {readOnly, path("new.vlf")}) {
        SCOPED_TRACE(target.toStdString());
        Failure error;
        {
            FilePermissionsEnforced enforced;
            error = SafeFile::write(target, "new\r\n");
        }
        ASSERT_TRUE(error.has_value());
        EXPECT_FALSE(error->isEmpty());
    }
    EXPECT_EQ(readFile(readOnly), "old\r\n");
    EXPECT_FALSE(QFile::exists(path("new.vlf")));
}
