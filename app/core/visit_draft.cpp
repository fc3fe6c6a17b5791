#include "app/core/visit_draft.h"

namespace hs {

QString VisitDraft::ContentOf(const VisitSaveInput &in)
{
    const QString orders = ComposePrContent(in);
    if (in.symIds.isEmpty() && in.tcmDisease.isEmpty() && orders == QStringLiteral("&&"))
        return {};
    return in.symIds + u'\n' + in.tcmDisease + u'\n' + orders;
}

void VisitDraft::MarkStored(const QString &content)
{
    m_stored = content;
}

QString SaveAsNewVisitQuestion(const QDate &earlierDate)
{
    return QStringLiteral("这是%1的就诊，原病历保持不变。\n保存将写入一条今天的新就诊，确定保存？")
        .arg(earlierDate.toString(QStringLiteral("yyyy-MM-dd")));
}

QString CloseWithUnsavedQuestion()
{
    return QStringLiteral("本次就诊还没有保存，关闭后病史和处方将丢失。\n确定关闭？");
}

QString ClearWithUnsavedQuestion()
{
    return QStringLiteral("本次就诊还没有保存，清空后病史和处方将丢失。\n确定清空？");
}

} // namespace hs
