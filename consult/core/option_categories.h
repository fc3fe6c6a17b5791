#pragma once

#include <QString>

namespace hs {

// The consultation's option pages by category tag 1..7: 主诉, 望诊, 闻诊,
// 问诊, 舌象, 脉象, 妇科.
inline constexpr int kOptionCategoryCount = 7;

// The caption of a category; empty outside 1..7.
QString OptionCategoryName(int tag);

} // namespace hs
