#include "gui/files/FileCommands.h"

#include "core/files/SubmissionFile.h"
#include "gui/shell/FrmMain.h"
#include "gui/shell/MessageBox.h"


FileCommands::FileCommands(FrmMain &window)
    : m_window(window)
    , m_dialog(&window)
{
}

// Empties every plain text box, the status box of the run included; the drop-down lists
// keep their texts and nothing returns to its initial text.
void FileCommands::newRecord()
{
    static const char *const textBoxes[] = {
        "TxtPostTitle", "TxtPostUrl", "TxtPostEmail", "Text6", "Text1",
        "TxtFirstName", "TxtLastName", "TxtAddress", "TxtAddress2", "TxtCity",
        "TxtZip", "TxtPhone", "TxtFax", "Text7",
    };
    for (const char *name : textBoxes)
        m_window.setFieldText(QString::fromLatin1(name), QString());
}

void FileCommands::open()
{
    const std::optional<QString> path = m_dialog.askOpen();
    if (!path)
        return;
    // Every line is read before any field changes, so a file that fails changes nothing.
    const SubmissionFileLines file = LoadSubmissionFile(*path);
    if (file.error) {
        MessageBox::show(&m_window, *file.error);
        return;
    }
    for (const auto &[name, text] : SubmissionFieldTexts(file.lines))
        m_window.setFieldText(name, text);
}

void FileCommands::save()
{
    const std::optional<QString> path = m_dialog.askSave();
    if (!path)
        return;
    QStringList fields;
    for (const QString &name : SubmissionFieldNames())
        fields.append(m_window.fieldText(name));
    if (const std::optional<QString> error = SaveSubmissionFile(*path, fields))
        MessageBox::show(&m_window, *error);
}
