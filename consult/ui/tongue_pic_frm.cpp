#include "consult/ui/tongue_pic_frm.h"

#include "app/ui/chrome.h"
#include "app/ui/colors.h"
#include "app/ui/tpanel.h"
#include "consult/ui/tongue_painter.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTonguePic, "hengsu.consult.tongue")

namespace hs {

TTonguePicFrm::TTonguePicFrm(QString programDir, QWidget *parent)
    : TBaseFrm(parent), m_programDir(std::move(programDir))
{
    setObjectName(QStringLiteral("TonguePicFrm"));
    imgTongue = new QLabel(pnlBaseCenter);
    imgTongue->setObjectName(QStringLiteral("imgTongue"));
    imgTongue->setAlignment(Qt::AlignCenter);
    lblNote = new QLabel(pnlBaseCenter);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setAlignment(Qt::AlignCenter);
    lblNote->setWordWrap(true);
    lblNote->setFont(fonts::uiFont(11));
    SetTextColor(lblNote, colors::text);
    lblNote->hide();
    setClientSize(500, 460);
}

bool TTonguePicFrm::ShowTongue(const QString &name)
{
    Tongue = name.trimmed();
    setWindowTitle(Tongue);
    const QString path = consult::TonguePicturePath(m_programDir, Tongue);
    QImage img;
    QString problem;
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        problem = QStringLiteral("暂无【%1】的舌象图片").arg(Tongue);
    } else {
        QImageReader reader(path);
        img = reader.read();
        if (img.isNull()) {
            qCWarning(lcTonguePic) << "cannot read" << path << reader.errorString();
            problem = QStringLiteral("【%1】的舌象图片无法打开").arg(Tongue);
        }
    }
    if (img.isNull()) {
        imgTongue->clear();
        imgTongue->hide();
        lblNote->setText(problem);
        lblNote->show();
    } else {
        imgTongue->setPixmap(QPixmap::fromImage(img.scaled(480, 400, Qt::KeepAspectRatio,
            Qt::SmoothTransformation)));
        imgTongue->show();
        lblNote->hide();
    }
    if (parentWidget()) {
        const QRect owner = parentWidget()->window()->geometry();
        move(owner.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    return !img.isNull();
}

void TTonguePicFrm::resizeEvent(QResizeEvent *event)
{
    TBaseFrm::resizeEvent(event);
    imgTongue->setGeometry(10, 10, pnlBaseCenter->width() - 20, pnlBaseCenter->height() - 20);
    lblNote->setGeometry(10, 10, pnlBaseCenter->width() - 20, pnlBaseCenter->height() - 20);
}

} // namespace hs
