#include "app/ui/main_win_frm.h"

#include "app/core/app_env.h"
#include "app/core/knowledge_page.h"
#include "app/core/launcher.h"
#include "app/core/sg_cols.h"
#include "app/core/visit_draft.h"
#include "app/ui/chrome.h"
#include "app/ui/colors.h"
#include "app/ui/dock_host.h"
#include "app/ui/grids.h"
#include "app/ui/icons.h"
#include "app/ui/msg_box_frm.h"
#include "app/ui/lit_search_box.h"
#include "app/ui/load_panel.h"
#include "app/ui/patient_bar.h"
#include "app/ui/tclick_label.h"
#include "app/ui/tpanel.h"
#include "app/ui/window_dragger.h"
#include "data/db/dmserver.h"
#include "data/db/message_sink.h"
#include "data/db/set_ini.h"
#include "data/log/log_categories.h"
#include "data/text/cipher.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>

namespace hs {

TMainWinFrm::TMainWinFrm(const AppEnv &env, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_env(env)
{
    setObjectName(QStringLiteral("MainWinFrm"));
    setWindowTitle(QStringLiteral("衡素诊疗台"));
    setFont(fonts::uiFont(10));
    FillBackground(this, colors::window);
    // Disabled until a user signs in.
    setEnabled(false);

    m_session = new VisitSession(this);
    buildTop();
    pnlPatInfo = new TPatientBar(env, *m_session, this);
    buildOrders();
    buildOptionPages();
    connect(m_session, &VisitSession::patientChanged, this, &TMainWinFrm::SetGynecologyOffer);
    connect(pnlPatInfo->edtGender, &QLineEdit::textChanged, this, &TMainWinFrm::SetGynecologyOffer);
    pnlLoadData = new TLoadPanel([this](LoadKind kind) { return RunLoad(kind); }, this);
    buildMenu();

    tmr1 = new QTimer(this);
    tmr1->setObjectName(QStringLiteral("tmr1"));
    tmr1->setSingleShot(true);
    tmr1->setInterval(1);
    connect(tmr1, &QTimer::timeout, this, &TMainWinFrm::tmr1Timer);

    TMsgBoxFrm::setMainWindow(this);
    resize(1280, 800);
}

TMainWinFrm::~TMainWinFrm() = default;

void TMainWinFrm::buildTop()
{
    pnlTop = new TPanel(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    imgLogo = new QLabel(pnlTop);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setPixmap(icons::logo(40));
    lblVersion = new QLabel(QStringLiteral("衡素经方系统 v10"), pnlTop);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    QFont vf = fonts::uiFont(14);
    vf.setBold(true);
    lblVersion->setFont(vf);
    QPalette white = lblVersion->palette();
    white.setColor(QPalette::WindowText, colors::text);
    lblVersion->setPalette(white);

    pnlSBox = new TLitSearchBox(env(), pnlTop, this);
    connect(m_session, &VisitSession::visitCleared, pnlSBox, &TLitSearchBox::pnlSCloseClick);

    imgSet = new TClickLabel(pnlTop);
    imgSet->setObjectName(QStringLiteral("imgSet"));
    imgSet->setPixmap(icons::menu(32, colors::text));
    imgSet->setHint(QStringLiteral("查看帮助说明"));
    imgSet->setCursor(Qt::PointingHandCursor);

    pnlMin = new TPanel(pnlTop, QStringLiteral("─"));
    pnlMin->setObjectName(QStringLiteral("pnlMin"));
    pnlMAx = new TPanel(pnlTop);
    pnlMAx->setObjectName(QStringLiteral("pnlMAx"));
    pnlMAx->setTag(1);
    imgMax = new TClickLabel(pnlMAx);
    imgMax->setObjectName(QStringLiteral("imgMax"));
    imgMax->setPixmap(icons::maximize(24, colors::text));
    imgNoraml = new TClickLabel(pnlMAx);
    imgNoraml->setObjectName(QStringLiteral("imgNoraml"));
    imgNoraml->setPixmap(icons::restore(24, colors::text));
    // State 1 (work area) shows the picture that leads to state 2.
    imgMax->hide();
    pnlClose = new TPanel(pnlTop, QStringLiteral("╳"));
    pnlClose->setObjectName(QStringLiteral("pnlClose"));
    pnlClose->setColor(colors::mainClose);
    for (TPanel *b : {pnlMin, pnlMAx}) {
        b->setCursor(Qt::PointingHandCursor);
        connect(b, &TPanel::mouseEntered, b, [b] { b->setColor(colors::patBox); });
        connect(b, &TPanel::mouseLeft, b, [b] { b->setColor(colors::region); });
    }
    pnlClose->setCursor(Qt::PointingHandCursor);
    connect(pnlClose, &TPanel::mouseEntered, pnlClose, [this] { pnlClose->setColor(colors::closeHover); });
    connect(pnlClose, &TPanel::mouseLeft, pnlClose, [this] { pnlClose->setColor(colors::mainClose); });

    connect(pnlMin, &TPanel::clicked, this, &TMainWinFrm::pnlMinClick);
    // The pictures pass their clicks on to the panel they sit on: one handler.
    connect(pnlMAx, &TPanel::clicked, this, &TMainWinFrm::imgMaxClick);
    connect(pnlClose, &TPanel::clicked, this, &TMainWinFrm::pnlCloseClick);

    m_dragger = new WindowDragger(this);
    m_dragger->watch(pnlTop);
    m_dragger->watch(lblVersion);
    m_dragger->setEnabled(false);
}

void TMainWinFrm::buildMenu()
{
    pm = new QMenu(this);
    pm->setObjectName(QStringLiteral("pm"));
    pm->setFont(fonts::uiFont(10));
    pm->setStyleSheet(DarkMenuStyle());
    const auto add = [](QMenu *menu, const QString &text, const char *name, bool visible = true) {
        QAction *action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setVisible(visible);
        return action;
    };
    nRegList = add(pm, QStringLiteral("就诊记录"), "nRegList");
    N13 = add(pm, QStringLiteral("统计"), "N13", false);
    pm->addSeparator();
    N11 = add(pm, QStringLiteral("中药/针灸价格设置"), "N11");
    pm->addSeparator();
    N2 = add(pm, QStringLiteral("修改密码"), "N2");
    pm->addSeparator();
    nUser = add(pm, QString(), "nUser");
    N1 = add(pm, QStringLiteral("帮助"), "N1");
    N6 = pm->addMenu(QStringLiteral("其他"));
    N6->setObjectName(QStringLiteral("N6"));
    // The submenu is kept but never offered.
    N6->menuAction()->setVisible(false);
    N3 = add(N6, QStringLiteral("医疗机构"), "N3");
    nUser1 = add(N6, QStringLiteral("就诊记录"), "nUser1", false);
    N9 = add(N6, QStringLiteral("收费"), "N9", false);
    N12 = add(N6, QStringLiteral("药房管理"), "N12", false);
    N7 = add(N6, QStringLiteral("员工管理"), "N7", false);
    pm->addSeparator();
    connect(N1, &QAction::triggered, this, &TMainWinFrm::N1Click);

    auto popup = [this] {
        if (!pm->isVisible())
            pm->popup(imgSet->mapToGlobal(QPoint(imgSet->width() - pm->sizeHint().width(),
                                                 imgSet->height())));
    };
    connect(imgSet, &TClickLabel::clicked, pm, popup);
    connect(imgSet, &TClickLabel::mouseEntered, pm, popup);
}

void TMainWinFrm::SetSignIn(const SignInValues &values)
{
    m_session->SetSignIn(values);
    nUser->setText(values.ShopName + QStringLiteral("/") + values.UserName);
    pnlPatInfo->SetSignIn(values.ShopId, values.UserId);
}

void TMainWinFrm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

void TMainWinFrm::FormShow()
{
    m_env.db->webSql = true;
    m_session->LstHerbPrice.clear();
    m_session->LstAliases.clear();
    Init();
}

void TMainWinFrm::Init()
{
    SetWindowState(1);
    LayoutTopBar();
    pnlPatInfo->InitTiles();
    tmr1->start();
}

int TMainWinFrm::WindowState() const
{
    return pnlMAx->tag();
}

void TMainWinFrm::SetWindowState(int state)
{
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    if (state == 2) {
        const QSize size(area.width() * 8 / 10, area.height() * 8 / 10);
        setGeometry(QRect(area.topLeft() + QPoint((area.width() - size.width()) / 2,
                                                  (area.height() - size.height()) / 2),
                          size));
    } else {
        setGeometry(area);
    }
    pnlMAx->setTag(state);
    m_windowTag = state == 1 ? 1 : 0;
    imgNoraml->setVisible(state == 1);
    imgMax->setVisible(state == 2);
    m_dragger->setEnabled(state == 2);
}

void TMainWinFrm::imgMaxClick()
{
    SetWindowState(WindowState() == 1 ? 2 : 1);
}

void TMainWinFrm::pnlMinClick()
{
    showMinimized();
}

void TMainWinFrm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayoutTopBar();
    LayoutRegions();
    RoundRegions();
}

void TMainWinFrm::LayoutTopBar()
{
    const int w = width();
    pnlTop->setGeometry(0, 0, w, 60);
    imgLogo->setGeometry(12, 10, 40, 40);
    lblVersion->setGeometry(62, 0, 300, 60);
    const int sw = qMin(460, qMax(200, w - 760));
    pnlSBox->Layout((w - sw) / 2, 13, sw);
    pnlClose->setGeometry(w - 54, 10, 44, 40);
    pnlMAx->setGeometry(w - 102, 10, 44, 40);
    imgMax->setGeometry(10, 8, 24, 24);
    imgNoraml->setGeometry(10, 8, 24, 24);
    pnlMin->setGeometry(w - 150, 10, 44, 40);
    imgSet->setGeometry(w - 196, 14, 32, 32);
}

bool TMainWinFrm::HasUnsavedWork() const
{
    return (m_unsavedWork && m_unsavedWork()) || pnlPatInfo->HasUnsavedDetails();
}

void TMainWinFrm::closeEvent(QCloseEvent *event)
{
    // However the window is closed (its button, Alt+F4, the window manager),
    // an unsaved visit is not thrown away without asking.
    if (isEnabled() && HasUnsavedWork() && !m_env.Confirm(CloseWithUnsavedQuestion())) {
        event->ignore();
        return;
    }
    StoreColWidths();
    QWidget::closeEvent(event);
    // However the window is closed, the program ends with it.
    emit endRequested();
}

void TMainWinFrm::pnlCloseClick()
{
    // Closing stores the column widths and ends the program.
    close();
}

void TMainWinFrm::RegisterColWGrid(const QString &key, QTableWidget *sg)
{
    m_colwGrids.insert(key, sg);
}

void TMainWinFrm::StoreColWidths()
{
    const SetIni ini(m_env.dbDir());
    for (auto it = m_colwGrids.cbegin(); it != m_colwGrids.cend(); ++it) {
        if (it.value() && !ini.write(QStringLiteral("COLW"), it.key(), GetSgCol(it.value())))
            qCWarning(lcApp) << "cannot keep the column widths of" << it.key() << "in" << ini.path();
    }
}

void TMainWinFrm::ShowMessage(const QString &text)
{
    m_env.sink->showMessage(text);
}

TDockHost *TMainWinFrm::DockHost(const char *name) const
{
    return findChild<TDockHost *>(QString::fromLatin1(name));
}

QAction *TMainWinFrm::MenuAction(const char *name) const
{
    return findChild<QAction *>(QString::fromLatin1(name));
}

void TMainWinFrm::N1Click()
{
    OpenKnowledgePage(*m_env.launcher, *m_env.sink, m_env.siteBase + QStringLiteral("help_ai.html"));
}

} // namespace hs
