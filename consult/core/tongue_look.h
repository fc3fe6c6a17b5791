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
    bool coatingNamedThin = false; // 薄: the thin coating said outright (fainter still)
    bool impliedCoating = false;  // a body sign's ordinary coating: a faint film, no grains
    bool greasy = false;          // 腻: a dense, smeared coating
    bool curdy = false;           // 腐: loose, coarse flakes
    bool powder = false;          // 积粉: a white powdery layer
    bool slippery = false;        // 滑: a wet, glossy film with drops
    bool moist = false;           // 润: a soft sheen
    bool dry = false;             // 燥 / 干少津: a rough, cracked-looking coating
    bool peeled = false;          // 剥落 / 地图舌: patches without coating
    bool swollen = false;         // 胖大
    bool thin = false;            // 瘦薄
    bool toothMarks = false;      // 齿痕
    bool cracks = false;          // 裂纹
    bool spots = false;           // 瘀点 / 瘀斑
    bool prickles = false;        // 芒刺
    bool veins = false;           // 舌下络脉曲张
    bool tender = false;          // 嫩: fine, smooth and shiny
    bool coarse = false;          // 老: rough, wrinkled texture
    bool stiff = false;           // 强: held rigid, straight sides
    bool trembling = false;       // 颤: shaking, drawn with motion marks
    int tilt = 0;                 // degrees: 舌歪
    QString caption;              // the sign's name, drawn under the picture
};

TongueLook ReadTongueLook(const QString &name);

} // namespace hs::consult
