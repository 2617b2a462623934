#pragma once

#include <QString>

class QLabel;
class QListView;
class QTableView;
class QWidget;

// The lists and tables of the windows that show records (the run history, the engine
// database's versions), set up alike: read-only, one row selected at a time, Tab leaving them
// for the next control.
namespace ReadOnlyViews {

QTableView *table(const char *name, const QString &accessibleName, QWidget *parent);
// Rows of one line each: a list of a million entries scrolls without measuring every one.
QListView *list(const char *name, const QString &accessibleName, QWidget *parent);

// Room for the sample text in a column, and for its title.
void fitColumn(QTableView *view, int column, const QString &sample);
// The same for a table that draws a row in bold, as the live version's is.
void fitBoldColumn(QTableView *view, int column, const QString &sample);

QLabel *caption(const QString &text, QWidget *buddy, QWidget *parent);

} // namespace ReadOnlyViews
