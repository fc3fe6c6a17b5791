#include "admin/ui/dp_info_frm.h"

#include "admin/core/clinic_profile.h"
#include "admin/ui/admin_widgets.h"
#include "app/core/app_env.h"
#include "app/ui/chrome.h"
#include "app/ui/colors.h"
#include "app/ui/main_win_frm.h"
#include "app/ui/tpanel.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTimer>

namespace hs {

TDpInfoFrm::TDpInfoFrm(TMainWinFrm &mainWin)
    : TBaseFrm(&mainWin)
    , m_mainWin(mainWin)
{
    setObjectName(QStringLiteral("DpInfoFrm"));
    setWindowTitle(QStringLiteral("医疗机构"));
    setFixedSize(kWidth, kHeight);
    QWidget *c = pnlBaseCenter;
    const int ew = kWidth - 2 - 130 - 30;
    AdminLabel(c, QStringLiteral("机构名称"), 30, 20, 90);
    edtName = AdminEdit(c, "edtName", 130, 20, ew);
    edtName->setReadOnly(true);
    AdminLabel(c, QStringLiteral("联系人"), 30, 60, 90);
    edtContactName = AdminEdit(c, "edtContactName", 130, 60, ew);
    AdminLabel(c, QStringLiteral("电话"), 30, 100, 90);
    edtTel = AdminEdit(c, "edtTel", 130, 100, ew);
    AdminLabel(c, QStringLiteral("地址"), 30, 140, 90);
    edtAddress = AdminEdit(c, "edtAddress", 130, 140, ew);
    // The profile is shown, not edited here: nothing typed would be saved.
    for (QLineEdit *e : {edtContactName, edtTel, edtAddress})
        e->setReadOnly(true);

    imgBusinessLicense = new QLabel(c);
    imgBusinessLicense->setObjectName(QStringLiteral("imgBusinessLicense"));
    imgBusinessLicense->setGeometry(30, 190, kWidth - 2 - 60, 290);
    imgBusinessLicense->setScaledContents(true);
    imgBusinessLicense->setFrameShape(QFrame::Box);
    SetTextColor(imgBusinessLicense, colors::dimText);
    pnlReadImg = AdminButton(c, "pnlReadImg", QStringLiteral("读取营执照图片"),
                             (kWidth - 2 - 160) / 2, 496, 160);
    connect(pnlReadImg, &TPanel::clicked, this, &TDpInfoFrm::pnlReadImgClick);

    tmr1 = new QTimer(this);
    tmr1->setSingleShot(true);
    tmr1->setInterval(10);
    connect(tmr1, &QTimer::timeout, this, &TDpInfoFrm::tmr1Timer);
}

void TDpInfoFrm::tmr1Timer()
{
    tmr1->stop();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ClinicProfile p;
    if (GetClinicProfile(*m_mainWin.env().db, m_mainWin.session().ShopId(), &p)) {
        edtName->setText(p.name);
        edtContactName->setText(p.contact);
        edtTel->setText(p.tel);
        edtAddress->setText(p.address);
    }
    QApplication::restoreOverrideCursor();
}

void TDpInfoFrm::pnlReadImgClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QByteArray bytes;
    const LicenceRead r = GetLicencePicture(*m_mainWin.env().db, m_mainWin.session().ShopId(), &bytes);
    QImage image;
    const bool failed
        = r == LicenceRead::Failed || (r == LicenceRead::Picture && !image.loadFromData(bytes, "PNG"));
    QApplication::restoreOverrideCursor();
    if (failed)
        m_mainWin.ShowMessage(QStringLiteral("读取失败"));
    else if (r == LicenceRead::Picture)
        imgBusinessLicense->setPixmap(QPixmap::fromImage(image));
    else
        imgBusinessLicense->setText(QStringLiteral("  未上传营业执照图片"));
}

} // namespace hs
