#pragma once

#include <QString>

namespace hs {

// The platform's OK/Cancel question; true when the user chose OK.
class QuestionBox
{
public:
    virtual ~QuestionBox() = default;
    virtual bool ask(const QString &text, const QString &caption) = 0;
};

} // namespace hs
