#pragma once

#include <QDialog>

class QPushButton;
struct ImportPreview;

// What a file holds, shown before it becomes the engine database: how many entries, how many
// of them are web addresses, the entries a run cannot post to and those listed more than once.
// Accepting it is the person's "Import"; the dialog itself changes nothing.
class ImportPreviewDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ImportPreviewDialog(const ImportPreview &preview, QWidget *parent = nullptr);

private:
    QWidget *createList(const char *name, const QString &accessibleName, const QString &caption,
                        const QStringList &entries);
};
