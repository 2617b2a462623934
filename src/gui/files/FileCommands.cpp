#include "gui/files/FileCommands.h"

#include "core/site/SubmissionFile.h"
#include "gui/shell/FrmMain.h"
#include "gui/widgets/MessageBox.h"

FileCommands::FileCommands(FrmMain &window)
    : m_window(window)
    , m_dialog(&window, window.locations().dataFolder())
{
}

// Empties every plain text box, the status box of the run included; the drop-down lists
// keep their texts and nothing returns to its initial text.
void FileCommands::newRecord()
{
    SiteDetails details = m_window.siteDetails();
    for (QString *text : {&details.title, &details.url, &details.email, &details.description, &details.keywords,
                          &details.firstName, &details.lastName, &details.address, &details.address2, &details.city,
                          &details.zip, &details.phone, &details.fax})
        text->clear();
    m_window.setSiteDetails(details);
    m_window.setStatusText(QString());
}

void FileCommands::open()
{
    if (const std::optional<QString> path = m_dialog.askOpen())
        openPath(*path);
}

void FileCommands::openPath(const QString &path)
{
    // Every line is read before any field changes, so a file that fails changes nothing.
    const SubmissionFileLines file = LoadSubmissionFile(path);
    if (file.error) {
        MessageBox::show(&m_window, *file.error);
        return;
    }
    SiteDetails details = m_window.siteDetails();
    details.setFromFileLines(file.lines);
    m_window.setSiteDetails(details);
}

void FileCommands::save()
{
    const std::optional<QString> path = m_dialog.askSave();
    if (!path)
        return;
    if (const Failure error = SaveSubmissionFile(*path, m_window.siteDetails()))
        MessageBox::show(&m_window, *error);
}
