#pragma once

#include "app/core/question_box.h"

namespace hs {

// The program's own message box asking with "确定" and "取消".
class ProgramQuestionBox final : public QuestionBox
{
public:
    bool ask(const QString &text, const QString &caption) override;
};

} // namespace hs
