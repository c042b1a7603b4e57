/*
 * Builds the modal program-information dialog: a picture beside a column of labels filled from
 * build constants and the system name, with a close button that accepts the dialog. The labels can
 * be selected with the mouse so their text can be copied. ShowAbout creates the dialog on its own
 * stack frame and hands it to the dialog service, so the dialog exists only while that call runs.
 */
#include "frmabout.h"
#include "buildinfo.h"
#include "support/widgets/application.h"
#include "support/dialogservice.h"
#include "support/folders.h"
#include "support/widgets/nvxbitbtn.h"
#include "uebersichtmodel.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TfrmAbout::TfrmAbout(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Über %1").arg(nvx::TApplication::Title()));
    setModal(true);

    auto* picture = new QLabel(this);
    // Picture 8 is the same one the main window's "Über..." command uses, so the menu entry and
    // the dialog show one symbol.
    picture->setPixmap(CommandPicture(8).pixmap(32, 32));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    lblDescription = new QLabel(QString::fromUtf8(BLW_DESCRIPTION), this);
    QFont bold = lblDescription->font();
    bold.setBold(true);
    // The description is bold and 1.2 times the label's size, e.g. 10 pt becomes 12 pt.
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    lblDescription->setFont(bold);
    lblVersion = new QLabel(QStringLiteral("Version %1").arg(QString::fromUtf8(BLW_VERSION_STRING)), this);
    lblBuildDate = new QLabel(QStringLiteral("Erstellt am %1").arg(QString::fromUtf8(BLW_BUILD_DATE)), this);
    lblCompany = new QLabel(QStringLiteral("© %1").arg(QString::fromUtf8(BLW_COMPANY)), this);
    lblSystem = new QLabel(QStringLiteral("Betriebssystem: %1").arg(nvx::GetSystemName()), this);
    for (QLabel* l : {lblDescription, lblVersion, lblBuildDate, lblCompany, lblSystem})
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);

    btnSchliessen = new nvx::TNVXBitBtn(nvx::TButtonType::btnSchliessen, QStringLiteral("&Schließen"), this);
    btnSchliessen->setDefault(true);
    btnSchliessen->setMinimumSize(100, 25);
    // Closing by the button accepts the dialog; the caller does not look at the result.
    connect(btnSchliessen, &QPushButton::clicked, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->addWidget(lblDescription);
    texts->addSpacing(6);
    texts->addWidget(lblVersion);
    texts->addWidget(lblBuildDate);
    texts->addSpacing(6);
    texts->addWidget(lblCompany);
    texts->addWidget(lblSystem);
    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addSpacing(8);
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSchliessen);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(10);
    layout->addLayout(buttons);
    // The dialog takes the size its layout asks for and cannot be resized; a longer text widens
    // it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void ShowAbout(QWidget* owner)
{
    // The dialog is destroyed when ShowAbout returns, so execDialog must be done with it by then.
    TfrmAbout dlg(owner);
    nvx::DialogService::execDialog(&dlg);
}
