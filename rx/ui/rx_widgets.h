#pragma once

#include <QString>
#include <QStringList>

class QComboBox;
class QListWidget;
class QListWidgetItem;
class QWidget;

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

} // namespace hs::rx
