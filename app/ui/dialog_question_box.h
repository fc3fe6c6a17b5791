#pragma once

#include "app/core/question_box.h"

namespace hs {

// The platform's message box with OK and Cancel.
class DialogQuestionBox final : public QuestionBox
{
public:
    bool ask(const QString &text, const QString &caption) override;
};

} // namespace hs
