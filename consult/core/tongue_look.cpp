#include "consult/core/tongue_look.h"

namespace hs::consult {

TongueLook ReadTongueLook(const QString &name)
{
    TongueLook t;
    t.caption = name;
    // The body part comes before "苔" (or is the whole name without a coating word).
    const qsizetype coatAt = name.indexOf(QStringLiteral("苔"));
    const QString body = coatAt < 0 ? name : name.left(coatAt);
    const QString coat = coatAt < 0 ? QString() : name.mid(coatAt);
    auto has = [](const QString &s, const char *w) { return s.contains(QString::fromUtf8(w)); };

    if (has(body, "绛"))
        t.body = 0xA3162B;
    else if (has(body, "青紫"))
        t.body = 0x6E4A86;
    else if (has(body, "紫暗") || has(body, "暗"))
        t.body = 0x8A4A5E;
    else if (has(body, "淡白"))
        t.body = 0xF3D5D1;
    else if (has(body, "淡红"))
        t.body = 0xE8958F;
    else if (has(body, "淡"))
        t.body = 0xF0B0AA;
    else if (has(body, "尖红"))
        t.tipRed = true;
    else if (has(body, "边红"))
        t.edgeRed = true;
    else if (has(body, "红"))
        t.body = 0xD9453F;
    t.swollen = has(name, "胖");
    t.thin = has(name, "瘦");
    t.toothMarks = has(name, "齿痕");
    t.cracks = has(name, "裂纹");
    t.spots = has(name, "瘀点") || has(name, "瘀斑");
    t.prickles = has(name, "芒刺");
    t.veins = has(name, "络脉");
    if (has(name, "歪"))
        t.tilt = 12;
    t.tender = has(body, "嫩");
    t.coarse = has(body, "老");
    t.stiff = has(body, "强");
    t.trembling = has(body, "颤");
    t.dry = has(name, "干") || has(coat, "燥");

    if (has(name, "无苔") || has(name, "光剥")) {
        t.hasCoating = false;
        t.coatingThickness = 0;
    } else if (coat.isEmpty()) {
        // A sign of the body alone: a thin, white, ordinary coating.
        t.coatingThickness = 1;
        t.coatingNamedThin = true;
        t.impliedCoating = true;
    } else {
        if (has(coat, "灰黑"))
            t.coating = 0x6B6460;
        else if (has(coat, "黑"))
            t.coating = 0x3A3432;
        else if (has(coat, "黄"))
            t.coating = 0xE3C04A;
        else if (has(coat, "白"))
            t.coating = 0xF4F2EC;
        else
            t.coating = 0xE2DDD3; // no colour named: a faint, greyish film
        if (has(coat, "厚") || has(coat, "腐") || has(coat, "积粉"))
            t.coatingThickness = 2;
        t.coatingNamedThin = has(coat, "薄");
        t.greasy = has(coat, "腻");
        t.curdy = has(coat, "腐");
        t.powder = has(coat, "积粉");
        t.slippery = has(coat, "滑");
        t.moist = has(coat, "润");
        t.peeled = has(coat, "剥");
    }
    if (has(name, "少苔") || has(coat, "苔少")) {
        t.coatingThickness = 1;
        t.coatingNamedThin = true; // little coating left: fainter than a peeled one
        t.peeled = true;
    }
    return t;
}

} // namespace hs::consult
