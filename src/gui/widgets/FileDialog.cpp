#include "gui/widgets/FileDialog.h"

#include "core/base/ApplicationInfo.h"
#include "gui/widgets/NameOnlyIconProvider.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

FileDialog::Answerer &answerer()
{
    static FileDialog::Answerer instance;
    return instance;
}

} // namespace

FileDialog::FileDialog(QWidget *owner, QString startFolder, QString nameFilter)
    : m_owner(owner)
    , m_startFolder(std::move(startFolder))
    , m_nameFilter(std::move(nameFilter))
{
}

// The dialog is a child of the owner and goes with it.
FileDialog::~FileDialog() = default;

std::optional<QString> FileDialog::askOpen()
{
    return ask(false);
}

std::optional<QString> FileDialog::askSave(const QString &offeredName)
{
    return ask(true, offeredName);
}

void FileDialog::setAnswerer(Answerer replacement)
{
    answerer() = std::move(replacement);
}

std::optional<QString> FileDialog::ask(bool save, const QString &offeredName)
{
    if (!m_dialog) {
        m_dialog = new QFileDialog(m_owner);
        m_dialog->setObjectName(QStringLiteral("CommonDialog1"));
        // The dialog starts in the data folder, beside the run history: it must never open a
        // file there to guess its type (see NameOnlyIconProvider). A platform dialog that runs
        // in this process would, so Qt's own is shown, given the provider before the event
        // loop delivers the first listing of a folder.
        m_dialog->setOption(QFileDialog::DontUseNativeDialog);
        m_dialog->setIconProvider(NameOnlyIconProvider::instance());
        m_dialog->setNameFilter(m_nameFilter);
    }
    m_dialog->setWindowTitle(save ? QStringLiteral("Save File") : QStringLiteral("Open File"));
    m_dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    m_dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    m_dialog->setOption(QFileDialog::DontConfirmOverwrite, !m_confirmsOverwrite);
    m_dialog->selectNameFilter(m_nameFilter);
    m_dialog->setDirectory(m_startFolder);
    // The application folder is only where the first choice starts; after that the name
    // chosen last is offered again, in its own folder.
    if (!offeredName.isEmpty())
        m_dialog->selectFile(m_lastChosen.isEmpty() ? offeredName
                                                    : QFileInfo(m_lastChosen).dir().filePath(offeredName));
    else if (!m_lastChosen.isEmpty())
        m_dialog->selectFile(m_lastChosen);

    std::optional<QString> chosen;
    if (answerer())
        chosen = answerer()(*m_dialog);
    else if (m_dialog->exec() == QDialog::Accepted && !m_dialog->selectedFiles().isEmpty())
        chosen = m_dialog->selectedFiles().constFirst();
    if (chosen)
        m_lastChosen = *chosen;
    return chosen;
}
