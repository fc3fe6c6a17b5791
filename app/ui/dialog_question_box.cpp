#include "app/ui/dialog_question_box.h"

#include <QApplication>
#include <QMessageBox>

namespace hs {

bool DialogQuestionBox::ask(const QString &text, const QString &caption)
{
    return QMessageBox::question(QApplication::activeWindow(), caption, text,
                                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok)
        == QMessageBox::Ok;
}

} // namespace hs
