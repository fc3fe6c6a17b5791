#include "app/core/load_status.h"

#include "data/log/log_categories.h"

namespace hs {

namespace {

struct LoadTexts
{
    const char16_t *progress;
    const char16_t *done;
    const char16_t *failed;
    const char *logName;
};

const LoadTexts kLoadTexts[] = {
    {u"读取【基础数据】...", u"基础数据  √", u"基础数据读取失败[重新读取]", "alias list"},
    {u"读取【中药数据】...", u"中药数据  √", u"中药数据读取失败[重新读取]", "catalogue list"},
    {u"读取【AI数据】...", u"AI数据  √", u"AI数据读取失败[重新读取]", "syndrome table"},
};

constexpr int kFailedTag = 10;

} // namespace

QString LoadProgressText(LoadKind kind)
{
    return QString::fromUtf16(kLoadTexts[int(kind)].progress);
}

LoadLabelState NextLoadLabel(LoadKind kind, KnowledgeLoads::Outcome outcome, bool reload,
                             const LoadLabelState &current)
{
    const LoadTexts &texts = kLoadTexts[int(kind)];
    if (outcome == KnowledgeLoads::Outcome::Done)
        return {QString::fromUtf16(texts.done), 0};
    qCWarning(lcKnowledge) << "loading the" << texts.logName << "failed"
                           << (outcome == KnowledgeLoads::Outcome::Error ? "(error while reading rows)"
                                                                         : "(no result)")
                           << (reload ? "on a reload" : "");
    if (reload)
        return current;
    return {QString::fromUtf16(texts.failed), kFailedTag};
}

bool LoadsAllDone(const LoadLabelState (&labels)[3])
{
    for (const LoadLabelState &l : labels) {
        if (l.tag == kFailedTag)
            return false;
    }
    return true;
}

} // namespace hs
