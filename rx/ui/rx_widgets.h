#pragma once

#include <functional>

#include <QString>
#include <QStringList>

class QComboBox;
class QListWidget;
class QListWidgetItem;
class QWidget;

class QEvent;
class QObject;

namespace hs::rx {

// The selector items of the herbal prescriptions.
QStringList DayItems(int from);
QStringList UsewayItems();
QStringList FqItems();
QStringList RemarkItems();
QStringList DecoctionItems();

// An editable drop-down with these items and this text.
QComboBox *MakeCombo(QWidget *parent, const QStringList &items, const QString &text);

// Result list items carry the catalogue class and id of their entry; a
// separator carries none.
void AddListItem(QListWidget *list, const QString &text, const QString &classId, const QString &id);
QString ItemClass(const QListWidgetItem *item);
QString ItemId(const QListWidgetItem *item);
// Focus to the list with its first item selected (when it has items).
void FocusList(QListWidget *list);

// The keys of a search box and its result list: Down or Enter in the box
// moves to the list, Escape closes the search, Enter in the list chooses.
// True when the key was taken.
bool HandleSearchKey(QObject *watched, QEvent *event, QObject *box, QListWidget *list,
                     const std::function<void()> &close, const std::function<void()> &choose);

} // namespace hs::rx
