#pragma once

#include <QString>

namespace hs::consult {

// What a schematic tongue picture shows, read from a tongue sign's name
// ("舌红苔黄腻", "舌淡胖有齿痕", "苔薄白"). Colours are RGB values.
struct TongueLook
{
    unsigned body = 0xE8958F;     // tongue body (淡红 by default)
    bool tipRed = false;          // 舌尖红
    bool edgeRed = false;         // 舌边红
    bool hasCoating = true;
    unsigned coating = 0xF2F0EA;  // coating colour
    int coatingThickness = 1;     // 0 none, 1 thin, 2 thick
    bool greasy = false;          // 腻 / 腐 / 积粉: a dense, smeared coating
    bool slippery = false;        // 滑 / 润: a glossy film
    bool dry = false;             // 燥 / 干少津: a rough, cracked-looking coating
    bool peeled = false;          // 剥落 / 地图舌: patches without coating
    bool swollen = false;         // 胖大
    bool thin = false;            // 瘦薄
    bool toothMarks = false;      // 齿痕
    bool cracks = false;          // 裂纹
    bool spots = false;           // 瘀点 / 瘀斑
    bool prickles = false;        // 芒刺
    bool veins = false;           // 舌下络脉曲张
    int tilt = 0;                 // degrees: 舌歪
    QString caption;              // the sign's name, drawn under the picture
};

TongueLook ReadTongueLook(const QString &name);

} // namespace hs::consult
