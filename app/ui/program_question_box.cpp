#include "app/ui/program_question_box.h"

#include "app/ui/msg_box_frm.h"

namespace hs {

bool ProgramQuestionBox::ask(const QString &text, const QString &caption)
{
    TMsgBoxFrm *box = TMsgBoxFrm::instance();
    box->setWindowTitle(caption.isEmpty() ? QStringLiteral("提示") : caption);
    const bool yes = TMsgBoxFrm::Ask(text);
    box = TMsgBoxFrm::instance();
    box->setWindowTitle(QStringLiteral("提示"));
    return yes;
}

} // namespace hs
