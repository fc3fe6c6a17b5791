#include "consult/core/option_categories.h"

namespace hs {

QString OptionCategoryName(int tag)
{
    static const char *const names[kOptionCategoryCount]
        = {"主诉", "望诊", "闻诊", "问诊", "舌象", "脉象", "妇科"};
    return tag >= 1 && tag <= kOptionCategoryCount ? QString::fromUtf8(names[tag - 1]) : QString();
}

} // namespace hs
