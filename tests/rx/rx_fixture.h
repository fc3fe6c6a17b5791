#pragma once

#include "engine/taliease.h"

#include <string>

namespace hs::rx::test {

inline TAliease Item(std::string classId, std::string id, std::string name, double price,
                     std::string dosage = {}, std::string pinyin = {})
{
    TAliease a;
    a.classId = std::move(classId);
    a.id = std::move(id);
    a.name = std::move(name);
    a.price = price;
    a.dosage = std::move(dosage);
    a.pinyin = std::move(pinyin);
    return a;
}

// A small clinic catalogue with the pairs, poisons and notes of the checks.
inline TAlieaseList DemoCatalogue()
{
    TAlieaseList l;
    l.push_back(Item("1", "1", "麻黄", 0.06, "6", "MH"));
    l.push_back(Item("1", "2", "桂枝", 0.04, "9", "GZ"));
    l.push_back(Item("1", "10", "白芍", 0.35, "10", "BS"));
    l.push_back(Item("1", "11", "当归", 1.2, "10", "DG"));
    TAliease gansui = Item("1", "94", "甘遂", 0.5, "1", "GS");
    gansui.sbf = "304,305";
    gansui.toxicity = "有毒";
    l.push_back(gansui);
    TAliease fuzi = Item("1", "150", "制附子", 0.12, "9", "ZFZ");
    fuzi.sbf = "232,246";
    fuzi.toxicity = "有毒";
    fuzi.useway = "先煎";
    l.push_back(fuzi);
    TAliease haizao = Item("1", "251", "海藻", 0.08, "12", "HZ");
    haizao.sbf = "304,305";
    l.push_back(haizao);
    TAliease gancao = Item("1", "304", "甘草", 0.15, "6", "GC");
    gancao.sbf = "94,251";
    l.push_back(gancao);
    TAliease honghua = Item("1", "30", "红花", 0.3, "9", "HH");
    honghua.taboo = "900";
    l.push_back(honghua);
    TAliease xingren = Item("1", "256", "苦杏仁", 0.1, "9", "KXR");
    xingren.toxicity = "有小毒";
    l.push_back(xingren);
    l.push_back(Item("1", "305", "炙甘草", 0.06, "6", "ZGC"));
    TAliease xixin = Item("1", "12", "细辛", 0.35, "3", "XX");
    xixin.toxicity = "有小毒";
    l.push_back(xixin);
    TAliease taoren = Item("1", "13", "桃仁", 0.2, "9", "TR");
    taoren.taboo = "1296";
    taoren.pregnancy = "慎用";
    l.push_back(taoren);
    TAliease ezhu = Item("1", "14", "莪术", 0.1, "9", "EZ");
    ezhu.taboo = "1296";
    ezhu.pregnancy = "禁用";
    l.push_back(ezhu);
    TAliease dingxiang = Item("1", "15", "丁香", 0.3, "3", "DX");
    dingxiang.sbf = "16";
    l.push_back(dingxiang);
    TAliease yujin = Item("1", "16", "郁金", 0.15, "9", "YJ");
    yujin.sbf = "15";
    l.push_back(yujin);
    TAliease off = Item("1", "40", "鸡血藤", 0.05, "15", "JXT");
    off.flag = "0";
    l.push_back(off);
    TAliease p1 = Item("2", "2001", "六味地黄丸", 12.5, "8丸", "LWDHW");
    p1.units = "丸";
    p1.bigUnit = "盒";
    p1.useway = "口服";
    l.push_back(p1);
    TAliease p3 = Item("2", "2003", "牛黄解毒片", 8, "3", "NHJDP");
    p3.toxicity = "含雄黄，有毒，不宜久服";
    p3.taboo = "1296";
    p3.pregnancy = "禁用";
    l.push_back(p3);
    TAliease p2 = Item("2", "2002", "银翘解毒片", 8, "4片", "YQJDP");
    p2.units = "片";
    p2.bigUnit = "盒";
    p2.useway = "口服";
    l.push_back(p2);
    l.push_back(Item("3", "3001", "足三里", 12.36, {}, "ZSL"));
    l.push_back(Item("3", "3002", "合谷", 5, {}, "HG"));
    l.push_back(Item("3", "3003", "内关", 5, {}, "NG"));
    TAliease set = Item("3", "90101", "胃痛方案", 0, {}, "WTFA");
    set.ids = "3001,足三里|3003,内关";
    set.useway = "每日一次 留针30分钟";
    l.push_back(set);
    return l;
}

} // namespace hs::rx::test
