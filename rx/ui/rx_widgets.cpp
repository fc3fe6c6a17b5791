#include "rx/ui/rx_widgets.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QListWidget>

namespace hs::rx {

QStringList DayItems(int from)
{
    QStringList items;
    for (int i = from; i <= 15; ++i)
        items.append(QString::number(i));
    return items;
}

QStringList UsewayItems()
{
    return {QStringLiteral("口服"), QStringLiteral("外用")};
}

QStringList FqItems()
{
    return {QStringLiteral("每日1剂，水煎400ml，分2次服"), QStringLiteral("每日1剂，水煎400ml，少量多次服")};
}

QStringList RemarkItems()
{
    return {QStringLiteral("餐前"), QStringLiteral("餐后"), QStringLiteral("不限"), QStringLiteral("睡前")};
}

QStringList DecoctionItems()
{
    return {QStringLiteral("不代煎"), QStringLiteral("代煎汤剂"), QStringLiteral("代煎颗粒剂"),
            QStringLiteral("代煎膏剂")};
}

QComboBox *MakeCombo(QWidget *parent, const QStringList &items, const QString &text)
{
    auto *c = new QComboBox(parent);
    c->setEditable(true);
    c->addItems(items);
    c->setCurrentText(text);
    return c;
}

void AddListItem(QListWidget *list, const QString &text, const QString &classId, const QString &id)
{
    auto *item = new QListWidgetItem(text, list);
    item->setSizeHint(QSize(0, 20));
    item->setData(Qt::UserRole, classId);
    item->setData(Qt::UserRole + 1, id);
}

QString ItemClass(const QListWidgetItem *item)
{
    return item ? item->data(Qt::UserRole).toString() : QString();
}

QString ItemId(const QListWidgetItem *item)
{
    return item ? item->data(Qt::UserRole + 1).toString() : QString();
}

void FocusList(QListWidget *list)
{
    if (list->count() == 0)
        return;
    list->setFocus();
    list->setCurrentRow(0);
}

bool HandleSearchKey(QObject *watched, QEvent *event, QObject *box, QListWidget *list,
                     const std::function<void()> &close, const std::function<void()> &choose)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == box && (key == Qt::Key_Down || enter)) {
        FocusList(list);
        return true;
    }
    if (key == Qt::Key_Escape) {
        close();
        return true;
    }
    if (watched == list && enter) {
        choose();
        return true;
    }
    return false;
}

} // namespace hs::rx
