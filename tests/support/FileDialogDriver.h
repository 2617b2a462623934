#pragma once

#include "gui/widgets/FileDialog.h"

#include <QFileDialog>
#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>

#include <optional>

// Answers the program's file dialog in place of a person and records how each dialog
// looked when it would have been on screen. A dialog without a queued answer is cancelled.
class FileDialogDriver
{
public:
    struct Shown {
        QString title;
        QStringList nameFilters;
        QString selectedNameFilter;
        QString directory;
        QString offeredFile;
        QFileDialog::AcceptMode acceptMode;
        QFileDialog::FileMode fileMode;
        QString defaultSuffix;
        bool confirmsOverwrite;
    };

    FileDialogDriver()
    {
        FileDialog::setAnswerer([this](const QFileDialog &dialog) {
            const QString directory = dialog.directory().absolutePath();
            // With no name in the dialog, it reports its folder as the selection.
            const QStringList selected = dialog.selectedFiles();
            const QString offered = selected.isEmpty() || selected.constFirst() == directory ? QString()
                                                                                             : selected.constFirst();
            m_shown.append({dialog.windowTitle(), dialog.nameFilters(), dialog.selectedNameFilter(), directory, offered,
                            dialog.acceptMode(), dialog.fileMode(), dialog.defaultSuffix(),
                            !dialog.testOption(QFileDialog::DontConfirmOverwrite)});
            return m_answers.isEmpty() ? std::nullopt : m_answers.dequeue();
        });
    }
    ~FileDialogDriver() { FileDialog::setAnswerer({}); }
    FileDialogDriver(const FileDialogDriver &) = delete;
    FileDialogDriver &operator=(const FileDialogDriver &) = delete;

    void chooseNext(const QString &path) { m_answers.enqueue(path); }
    void cancelNext() { m_answers.enqueue(std::nullopt); }

    const QList<Shown> &shown() const { return m_shown; }

private:
    QQueue<std::optional<QString>> m_answers;
    QList<Shown> m_shown;
};
