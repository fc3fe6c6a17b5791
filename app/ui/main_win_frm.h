#pragma once

#include "app/core/knowledge_loads.h"
#include "app/core/lit_search.h"
#include "app/core/load_status.h"
#include "app/core/login_logic.h"
#include "app/core/visit_session.h"
#include "patients/patient_service.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QStackedWidget;
class QTableWidget;
class QTimer;

namespace hs {

struct AppEnv;
class TClickLabel;
class TDockHost;
class TPanel;
class TLitSearchBox;
class TLoadPanel;
class TPatInfoModFra;
class TPatientBar;
class TPrTabBar;
class WindowDragger;

// The one main window: sign-in values, the current patient and visit, the
// knowledge lists, the patient bar, the tab bar with its pages, the option
// categories, the function menu and the literature search. Later panels dock
// into its hosts.
class TMainWinFrm : public QWidget
{
    Q_OBJECT
public:
    explicit TMainWinFrm(const AppEnv &env, QWidget *parent = nullptr);
    ~TMainWinFrm() override;

    // The sign-in values, the current patient and visit, the knowledge lists
    // and the visit's requests, which the docked subsystems share.
    VisitSession &session() { return *m_session; }
    const VisitSession &session() const { return *m_session; }

    // Sign-in hand-over from the login window.
    void SetSignIn(const SignInValues &values);

    // For the docked subsystems (consultation, prescriptions, records,
    // administration): the services and where they dock.
    const AppEnv &env() const { return m_env; }
    // The host named as the window names it (dockAI, dockSyn, tsFJ1, tsFJ2,
    // tsCF, tsCZ, tsZhusu, tsWZ, tsWenZhi, tsSym, tsTongue, tsPulse,
    // tsGynecology); null for another name.
    TDockHost *DockHost(const char *name) const;
    // The order tabs over the order pages (pnlPrBar), whose captions the
    // orders keep.
    TPrTabBar *OrderTabs() const { return pnlPrBar; }
    // The function menu (pm) and its items by name (N2, N3, N7, N11, N13,
    // nRegList, nUser1, …); null for another name.
    QMenu *FunctionMenu() const { return pm; }
    QAction *MenuAction(const char *name) const;
    // The top bar (pnlTop), which others' notes sit in.
    TPanel *TopBar() const { return pnlTop; }

    // Puts a patient into the bar as received (saved values set) and makes
    // outpatNum (may be empty) the current visit; the session announces
    // patientChanged.
    void ShowPatient(const PatTileData &pat, const QString &visitNum);

    // The program's message box, for every docked window.
    void ShowMessage(const QString &text);
    // A grid whose column widths are kept as COLW/key when the window closes.
    void RegisterColWGrid(const QString &key, QTableWidget *sg);

    // The order tabs: the tab in front, the second herbal order opened.
    void ActivatePrTab(TPanel *tab);
    void imgAddFJClick();
    // An option category page to the front, as a click on its title does.
    void pnlTitClick(TPanel *pnl);

    // Whether the screen holds work of the visit that no save has written
    // (set by the workstation). The close button, the window's own close
    // (Alt+F4) and the bin ask before they lose it.
    void SetUnsavedWork(std::function<bool()> unsaved) { m_unsavedWork = std::move(unsaved); }
    bool HasUnsavedWork() const;

    // Reads the catalogue list again (an item added or a price changed in the
    // settings), as a click on its load label does.
    void ReloadCatalogue();

    // The bin (清空): asks before unsaved work goes, then empties the visit.
    void imgBtnClearClick();

signals:
    // The close button was pressed: the program ends.
    void endRequested();
    // An option category page was brought to the front (1..7).
    void optionCategoryShown(int tag);
    // A tab button was activated (1..5 as pnlPR1..pnlPr5).
    void prTabActivated(int tab);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    // The controls; tests reach them by their object names, which are these.
    TPanel *arrPnlTit[7] = {};

    // Top bar.
    TPanel *pnlTop = nullptr;
    QLabel *imgLogo = nullptr;
    QLabel *lblVersion = nullptr;
    TLitSearchBox *pnlSBox = nullptr; // the literature search (edtS, pnlS1, lstS1)
    TClickLabel *imgSet = nullptr;
    TPanel *pnlMin = nullptr;
    TPanel *pnlMAx = nullptr;
    TClickLabel *imgMax = nullptr;
    TClickLabel *imgNoraml = nullptr;
    TPanel *pnlClose = nullptr;

    // The patient bar (pnlPatInfo) with its boxes and found-patient tiles.
    TPatientBar *pnlPatInfo = nullptr;

    // Consultation, results and orders.
    TPanel *pnlAI = nullptr;
    TDockHost *dockAI = nullptr;
    TPanel *pnlSyn = nullptr;
    TDockHost *dockSyn = nullptr;
    TPanel *pnlPr = nullptr;
    // The tab bar over the order pages (pnlPR1 … pnlPr5) with the action buttons.
    TPrTabBar *pnlPrBar = nullptr;
    TPanel *pnlAddFJ = nullptr;      // of pnlPrBar
    TClickLabel *imgBtnClear = nullptr; // of pnlPrBar->pnlAIBar
    TClickLabel *imgBtnBL = nullptr;
    TClickLabel *imgBtnPRT = nullptr;
    TClickLabel *imgBtnComp = nullptr;
    QStackedWidget *pgOper = nullptr;
    TDockHost *tsFJ1 = nullptr;
    TDockHost *tsFJ2 = nullptr;
    TDockHost *tsCF = nullptr;
    TDockHost *tsCZ = nullptr;
    QWidget *tsFZ = nullptr;
    TPanel *pnlTit = nullptr;
    TPanel *pnlTit1 = nullptr;
    TPanel *pnlTit2 = nullptr;
    TPanel *pnlTit3 = nullptr;
    TPanel *pnlTit4 = nullptr;
    TPanel *pnlTit5 = nullptr;
    TPanel *pnlTit6 = nullptr;
    TPanel *pnlTit7 = nullptr;
    QStackedWidget *pg = nullptr;
    TDockHost *tsZhusu = nullptr;
    TDockHost *tsWZ = nullptr;
    TDockHost *tsWenZhi = nullptr;
    TDockHost *tsSym = nullptr;
    TDockHost *tsTongue = nullptr;
    TDockHost *tsPulse = nullptr;
    TDockHost *tsGynecology = nullptr;

    // The loading panel (pnlLoadData) with the three loads.
    TLoadPanel *pnlLoadData = nullptr;

    // Function menu.
    QMenu *pm = nullptr;
    QAction *nRegList = nullptr;
    QAction *N13 = nullptr; // 统计: offered to those with the right to see it
    QAction *N11 = nullptr;
    QAction *N2 = nullptr;
    QAction *nUser = nullptr;
    QAction *N1 = nullptr;
    QMenu *N6 = nullptr;
    QAction *N3 = nullptr;
    QAction *nUser1 = nullptr;
    QAction *N9 = nullptr;
    QAction *N12 = nullptr;
    QAction *N7 = nullptr;

    QTimer *tmr1 = nullptr;


    void SetBgColor();
    void SetTitBgColor(TPanel *pnl);
    void SetPnlPrBar(int tag);
    int ActivePrTab() const; // 1..5
    void ClearPatInfo();
    // "妇科" offered or not by the gender in the bar, however the patient came
    // (a tile, a save, the visit list, the record history).
    void SetGynecologyOffer();
    void ClearPatList();
    void tmr1Timer();
    const QList<LitEntry> &litIndex() const;
    void pnlMinClick();
    void imgMaxClick();
    void pnlCloseClick();
    int WindowState() const; // 1: work area, 2: 80 % centred
    void imgBtnBLClick();
    void imgBtnPRTClick();
    void N1Click();

    void buildTop();
    void buildOrders();
    void buildOptionPages();
    void buildMenu();
    void FormShow();
    void Init();
    void LayoutRegions();
    void LayoutTopBar();
    void RoundRegions();
    void StoreColWidths();
    void SetWindowState(int state);

    KnowledgeLoads::Outcome RunLoad(LoadKind which);
    void prTabActivatedChange(int tag);

    const AppEnv &m_env;
    VisitSession *m_session = nullptr;
    QMap<QString, QPointer<QTableWidget>> m_colwGrids;
    WindowDragger *m_dragger = nullptr;
    std::function<bool()> m_unsavedWork;
    bool m_shownOnce = false;
    int m_windowTag = 1;
};

} // namespace hs
