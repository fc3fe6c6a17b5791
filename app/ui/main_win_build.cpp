#include "app/ui/main_win_frm.h"

#include "app/ui/chrome.h"
#include "app/ui/colors.h"
#include "app/ui/dock_host.h"
#include "app/ui/icons.h"
#include "app/ui/pat_info_mod_fra.h"
#include "app/ui/tclick_label.h"
#include "app/ui/tpanel.h"

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>

namespace hs {

namespace {

QLabel *whiteLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    SetTextColor(l, colors::text);
    return l;
}

QLineEdit *patBox(const char *name, TPanel *holder)
{
    auto *e = new QLineEdit(holder);
    e->setObjectName(QString::fromLatin1(name));
    e->setFrame(false);
    e->setFont(fonts::uiFont(11));
    QPalette pal = e->palette();
    pal.setColor(QPalette::Base, colors::patBox);
    pal.setColor(QPalette::Text, colors::text);
    pal.setColor(QPalette::PlaceholderText, colors::dimText);
    e->setPalette(pal);
    return e;
}

} // namespace

void TMainWinFrm::buildPatientBar()
{
    pnlPatInfo = new TPanel(this);
    pnlPatInfo->setObjectName(QStringLiteral("pnlPatInfo"));
    struct Box { const char *caption; const char *panel; const char *edit; TPanel **pnl; QLineEdit **edt; };
    const Box boxes[] = {
        {"姓名：", "pnlPatName", "edtPatName", &pnlPatName, &edtPatName},
        {"性别：", "pnlGender", "edtGender", &pnlGender, &edtGender},
        {"年龄：", "pnlAge", "edtAge", &pnlAge, &edtAge},
        {"电话：", "pnlTel", "edtTel", &pnlTel, &edtTel},
        {"地址：", "pnlAddress", "edtAddress", &pnlAddress, &edtAddress},
    };
    for (const Box &b : boxes) {
        auto *caption = whiteLabel(QString::fromUtf8(b.caption), pnlPatInfo);
        caption->setObjectName(QStringLiteral("lbl") + QString::fromLatin1(b.panel).mid(3));
        caption->setFont(fonts::uiFont(11));
        *b.pnl = new TPanel(pnlPatInfo);
        (*b.pnl)->setObjectName(QString::fromLatin1(b.panel));
        (*b.pnl)->setColor(colors::patBox);
        *b.edt = patBox(b.edit, *b.pnl);
        (*b.edt)->installEventFilter(this);
        QLineEdit *box = *b.edt;
        connect(box, &QLineEdit::returnPressed, this, [this, box] { PatBoxReturn(box); });
    }
    edtPatName->setPlaceholderText(QStringLiteral("输入姓名查询"));
    edtTel->setPlaceholderText(QStringLiteral("输入尾号后4位查询"));
    edtPatName->setProperty("tag", 0);
    connect(edtPatName, &QLineEdit::textEdited, this, &TMainWinFrm::edtPatNameChange);
    connect(edtGender, &QLineEdit::textEdited, this, [this] { PatBoxChange(edtGender); });
    connect(edtAge, &QLineEdit::textEdited, this, [this] { PatBoxChange(edtAge); });
    connect(edtTel, &QLineEdit::textEdited, this, &TMainWinFrm::edtTelChange);
    connect(edtAddress, &QLineEdit::textEdited, this, &TMainWinFrm::edtAddressChange);

    pnlBtnSave = new TPanel(pnlPatInfo, QStringLiteral("保存"));
    pnlBtnSave->setObjectName(QStringLiteral("pnlBtnSave"));
    MakeBtnPanel(pnlBtnSave);
    pnlBtnSave->hide();
    connect(pnlBtnSave, &TPanel::clicked, this, &TMainWinFrm::SavePatInfo);

    pnlLst = new QWidget(this);
    pnlLst->setObjectName(QStringLiteral("pnlLst"));
    pnlLst->hide();
    // ArrPatInfo order: PatInfoModFra10 first, then 1 to 9.
    for (int i = 0; i < 10; ++i) {
        auto *tile = new TPatInfoModFra(pnlLst);
        tile->setObjectName(QStringLiteral("PatInfoModFra%1").arg(i == 0 ? 10 : i));
        tile->move(0, i * (TPatInfoModFra::kHeight + 2));
        tile->hide();
        connect(tile, &TPatInfoModFra::pnlBtnJZClick, this, &TMainWinFrm::PatInfoModFraBtnJZClick);
        ArrPatInfo[i] = tile;
    }
    pnlLst->resize(TPatInfoModFra::kWidth, 10 * (TPatInfoModFra::kHeight + 2));
}

void TMainWinFrm::buildOrders()
{
    pnlAI = new TPanel(this);
    pnlAI->setObjectName(QStringLiteral("pnlAI"));
    dockAI = new TDockHost(QStringLiteral("问诊"), pnlAI);
    pnlSyn = new TPanel(this);
    pnlSyn->setObjectName(QStringLiteral("pnlSyn"));
    dockSyn = new TDockHost(QStringLiteral("辨证结果"), pnlSyn);

    pnlPr = new TPanel(this);
    pnlPr->setObjectName(QStringLiteral("pnlPr"));
    pnlPrBar = new TPanel(pnlPr);
    pnlPrBar->setObjectName(QStringLiteral("pnlPrBar"));

    struct Tab { const char *name; const char *caption; const char *hint; TPanel **pnl; };
    const Tab tabs[] = {
        {"pnlPR1", "处方", "处方", &pnlPR1},
        {"pnlPr2", "方剂1", "方剂", &pnlPr2},
        {"pnlPr3", "成方", "成方", &pnlPr3},
        {"pnlPr4", "针灸", "理疗/针灸", &pnlPr4},
        {"pnlPr5", "辅助问诊", "", &pnlPr5},
    };
    for (int i = 0; i < 5; ++i) {
        TPanel *t = new TPanel(pnlPrBar, QString::fromUtf8(tabs[i].caption));
        t->setObjectName(QString::fromLatin1(tabs[i].name));
        t->setHint(QString::fromUtf8(tabs[i].hint));
        t->setTag(i + 1);
        t->setPointSize(11);
        t->setCursor(Qt::PointingHandCursor);
        t->resize(120, 32);
        connect(t, &TPanel::clicked, this, [this, t] { ActivatePrTab(t); });
        connect(t, &TPanel::mouseEntered, t, [t] {
            t->setColor(colors::tabHover);
            t->setFontColor(Qt::black);
        });
        connect(t, &TPanel::mouseLeft, t, [t] {
            t->setColor(colors::region);
            t->setFontColor(colors::text);
        });
        *tabs[i].pnl = t;
        arrPnlPr[i] = t;
    }
    // The second formula tab waits until a second prescription is added.
    pnlPr2->resize(0, 32);
    pnlPr2->hide();
    pnlPrCurr = new TPanel(pnlPrBar);
    pnlPrCurr->setObjectName(QStringLiteral("pnlPrCurr"));
    pnlPrCurr->setColor(colors::highlight);

    pnlAIBar = new TPanel(pnlPrBar);
    pnlAIBar->setObjectName(QStringLiteral("pnlAIBar"));
    struct Action { const char *panel; const char *img; const char *hint; TPanel **pnl; TClickLabel **pic; QPixmap pm; };
    const Action actions[] = {
        {"pnlBtnClear", "imgBtnClear", "清空数据", &pnlBtnClear, &imgBtnClear, icons::clear(26, colors::text)},
        {"pnlBtnBL", "imgBtnBL", "查看以往病历", &pnlBtnBL, &imgBtnBL, icons::record(26, colors::text)},
        {"pnlBtnPRT", "imgBtnPRT", "打印", &pnlBtnPRT, &imgBtnPRT, icons::print(26, colors::text)},
        {"pnlBtnComp", "imgBtnComp", "保存", &pnlBtnComp, &imgBtnComp, icons::save(26, colors::text)},
    };
    for (int i = 0; i < 4; ++i) {
        const Action &a = actions[i];
        TPanel *p = new TPanel(pnlAIBar);
        p->setObjectName(QString::fromLatin1(a.panel));
        p->setGeometry(i * 56, 0, 50, 40);
        p->setCursor(Qt::PointingHandCursor);
        TClickLabel *img = new TClickLabel(p);
        img->setObjectName(QString::fromLatin1(a.img));
        img->setPixmap(a.pm);
        img->setGeometry(12, 7, 26, 26);
        img->setHint(QString::fromUtf8(a.hint));
        connect(p, &TPanel::mouseEntered, p, [p] { p->setColor(colors::patBox); });
        connect(p, &TPanel::mouseLeft, p, [p] { p->setColor(colors::region); });
        *a.pnl = p;
        *a.pic = img;
    }
    // The print button starts without a page to print.
    imgBtnPRT->setHint(QString());
    connect(imgBtnClear, &TClickLabel::clicked, this, &TMainWinFrm::imgBtnClearClick);
    connect(pnlBtnClear, &TPanel::clicked, this, &TMainWinFrm::imgBtnClearClick);
    connect(imgBtnBL, &TClickLabel::clicked, this, &TMainWinFrm::imgBtnBLClick);
    connect(pnlBtnBL, &TPanel::clicked, this, &TMainWinFrm::imgBtnBLClick);
    connect(imgBtnPRT, &TClickLabel::clicked, this, &TMainWinFrm::imgBtnPRTClick);
    connect(pnlBtnPRT, &TPanel::clicked, this, &TMainWinFrm::imgBtnPRTClick);
    connect(imgBtnComp, &TClickLabel::clicked, this, &TMainWinFrm::imgBtnCompClick);
    connect(pnlBtnComp, &TPanel::clicked, this, &TMainWinFrm::imgBtnCompClick);

    pnlAddFJ = new TPanel(pnlPrBar, QStringLiteral("添加一组方剂"));
    pnlAddFJ->setObjectName(QStringLiteral("pnlAddFJ"));
    pnlAddFJ->hide();

    pgOper = new QStackedWidget(pnlPr);
    pgOper->setObjectName(QStringLiteral("pgOper"));
    tsFJ1 = new TDockHost(QStringLiteral("处方"), pgOper);
    tsFJ1->setObjectName(QStringLiteral("tsFJ1"));
    tsFJ2 = new TDockHost(QStringLiteral("方剂乙"), pgOper);
    tsFJ2->setObjectName(QStringLiteral("tsFJ2"));
    tsCF = new TDockHost(QStringLiteral("成方"), pgOper);
    tsCF->setObjectName(QStringLiteral("tsCF"));
    tsCZ = new TDockHost(QStringLiteral("理疗/针灸"), pgOper);
    tsCZ->setObjectName(QStringLiteral("tsCZ"));
    tsFZ = new QWidget(pgOper);
    tsFZ->setObjectName(QStringLiteral("tsFZ"));
    for (QWidget *page : std::initializer_list<QWidget *>{tsFJ1, tsFJ2, tsCF, tsCZ, tsFZ})
        pgOper->addWidget(page);
    m_activeTab = pnlPR1;
}

void TMainWinFrm::buildOptionPages()
{
    pnlTit = new TPanel(tsFZ);
    pnlTit->setObjectName(QStringLiteral("pnlTit"));
    const char *captions[] = {"主诉", "望诊", "闻诊", "问诊", "舌象", "脉象", "妇科"};
    TPanel **tits[] = {&pnlTit1, &pnlTit2, &pnlTit3, &pnlTit4, &pnlTit5, &pnlTit6, &pnlTit7};
    for (int i = 0; i < 7; ++i) {
        TPanel *t = new TPanel(pnlTit, QString::fromUtf8(captions[i]));
        t->setObjectName(QStringLiteral("pnlTit%1").arg(i + 1));
        t->setTag(i + 1);
        t->setColor(colors::dialog);
        t->setPointSize(11);
        t->setCursor(Qt::PointingHandCursor);
        connect(t, &TPanel::clicked, this, [this, t] { pnlTitClick(t); });
        connect(t, &TPanel::mouseEntered, t, [t] { t->setColor(colors::region); });
        connect(t, &TPanel::mouseLeft, t, [this, t] {
            t->setColor(t->fontColor() == colors::highlight ? colors::region : colors::dialog);
        });
        *tits[i] = t;
        arrPnlTit[i] = t;
    }
    pg = new QStackedWidget(tsFZ);
    pg->setObjectName(QStringLiteral("pg"));
    struct Page { const char *name; TDockHost **host; };
    const Page pages[] = {{"tsZhusu", &tsZhusu}, {"tsWZ", &tsWZ}, {"tsWenZhi", &tsWenZhi},
                          {"tsSym", &tsSym}, {"tsTongue", &tsTongue}, {"tsPulse", &tsPulse},
                          {"tsGynecology", &tsGynecology}};
    for (int i = 0; i < 7; ++i) {
        auto *host = new TDockHost(QString::fromUtf8(captions[i]), pg);
        host->setObjectName(QString::fromLatin1(pages[i].name));
        pg->addWidget(host);
        *pages[i].host = host;
    }
    pg->setCurrentWidget(tsSym);
}

void TMainWinFrm::buildLoadPanel()
{
    pnlLoadData = new TPanel(this);
    pnlLoadData->setObjectName(QStringLiteral("pnlLoadData"));
    pnlLoadData->setColor(colors::dialog);
    pnlLoadData->resize(460, 170);
    lblProUpt = whiteLabel(QString(), pnlLoadData);
    lblProUpt->setObjectName(QStringLiteral("lblProUpt"));
    lblProUpt->setAlignment(Qt::AlignCenter);
    lblProUpt->setGeometry(20, 36, 420, 30);
    lblProUpt->setFont(fonts::uiFont(11));
    struct Status { const char *name; const char *caption; TClickLabel **lbl; };
    const Status labels[] = {{"lblReBaseData", "基础数据", &lblReBaseData},
                             {"lblReHerb", "中药数据", &lblReHerb},
                             {"lblAI", "AI数据", &lblAI}};
    for (int i = 0; i < 3; ++i) {
        auto *l = new TClickLabel(pnlLoadData, QString::fromUtf8(labels[i].caption));
        l->setObjectName(QString::fromLatin1(labels[i].name));
        SetTextColor(l, colors::text);
        l->setAlignment(Qt::AlignCenter);
        l->setGeometry(8 + i * 148, 96, 148, 30);
        l->setCursor(Qt::PointingHandCursor);
        *labels[i].lbl = l;
    }
    connect(lblReBaseData, &TClickLabel::clicked, this, &TMainWinFrm::lblReBaseDataClick);
    connect(lblReHerb, &TClickLabel::clicked, this, &TMainWinFrm::lblReHerbClick);
    connect(lblAI, &TClickLabel::clicked, this, &TMainWinFrm::lblAIClick);
    pnlLoadClose = new TPanel(pnlLoadData, QStringLiteral("╳"));
    pnlLoadClose->setObjectName(QStringLiteral("pnlLoadClose"));
    pnlLoadClose->setColor(colors::dialog);
    pnlLoadClose->setGeometry(460 - 40, 0, 40, 30);
    connect(pnlLoadClose, &TPanel::clicked, pnlLoadData, &QWidget::hide);
    connect(pnlLoadClose, &TPanel::mouseEntered, pnlLoadClose,
            [this] { pnlLoadClose->setColor(colors::closeHover); });
    connect(pnlLoadClose, &TPanel::mouseLeft, pnlLoadClose,
            [this] { pnlLoadClose->setColor(colors::dialog); });
    pnlLoadData->hide();
}

} // namespace hs
