#pragma once

#include "app/ui/tpanel.h"
#include "consult/core/herb_groups.h"

class QLabel;

namespace hs {

class TClickLabel;

// One herb-group row of the result pane: name, tag, score, precautions image
// and an arrow; a click opens the group in the formula panel.
class TPreNameFrame : public TPanel
{
    Q_OBJECT
public:
    static constexpr int kWidth = 390;
    static constexpr int kHeight = 35;

    explicit TPreNameFrame(QWidget *parent = nullptr);

    TClickLabel *lblName = nullptr;
    TClickLabel *lblHint = nullptr;
    QLabel *lblScore = nullptr;
    TClickLabel *imgTaboo = nullptr;
    TClickLabel *imgCurr = nullptr;

    // The row's fields (Id, SynId, Syn, Pre, PreSub, FromType, Score, HerIds,
    // HerIdsSub, PreGrpId, acuIds, acuUseway, taboo, author).
    consult::OfferedGroup group;
    int Score = 0;

    void Clear();
    // SetPre: keeps the group and shows the row.
    void SetPre(const consult::OfferedGroup &g);
    // SetPreTag: the tag right after the name.
    void SetPreTag();

signals:
    void nameClicked(hs::TPreNameFrame *row); // Pre1lblNameClick
    void tabooClicked(const QString &taboo);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void Layout();
};

} // namespace hs
