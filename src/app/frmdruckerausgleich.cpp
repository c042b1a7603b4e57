#include "frmdruckerausgleich.h"

#include "report/preview/frxtestpage.h"
#include "support/widgets/application.h"
#include "support/dialogservice.h"
#include "support/messages.h"
#include "support/widgets/nvxbitbtn.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QSpinBox* offsetEdit(QWidget* parent, const QString& name)
{
    auto* edit = new QSpinBox(parent);
    edit->setObjectName(name);
    edit->setRange(-nvx::TPrinterOffset::Limit, nvx::TPrinterOffset::Limit);
    edit->setSuffix(QStringLiteral(" /10 mm"));
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

} // namespace

QStringList TfrmDruckerausgleich::SystemPrinters()
{
    return QPrinterInfo::availablePrinterNames();
}

TfrmDruckerausgleich::TfrmDruckerausgleich(QWidget* owner, const QStringList& printers)
    : QDialog(owner), m_offsets(nvx::ReadPrinterOffsets())
{
    setObjectName(QStringLiteral("frmDruckerausgleich"));
    setWindowTitle(QStringLiteral("Druckerausgleich"));

    cobxDrucker = new QComboBox(this);
    cobxDrucker->setObjectName(QStringLiteral("cobxDrucker"));
    cobxDrucker->addItems(printers);
    cobxDrucker->setMinimumContentsLength(30);
    edtHorizontal = offsetEdit(this, QStringLiteral("edtHorizontal"));
    edtVertikal = offsetEdit(this, QStringLiteral("edtVertikal"));

    lblHinweis = new QLabel(this);
    lblHinweis->setWordWrap(true);
    lblHinweis->setText(printers.isEmpty()
                            ? QStringLiteral("Es ist kein Drucker eingerichtet.")
                            : QStringLiteral("Beim Drucken wird alles um den Ausgleich des Druckers verschoben "
                                             "(positive Werte nach rechts und nach unten). Die Testseite zeigt ein "
                                             "Kreuz 20 mm vom linken und 20 mm vom oberen Papierrand: messen Sie, "
                                             "wie weit es davon abweicht, und gleichen Sie die Abweichung hier aus. "
                                             "In PDF-Dateien wird nie verschoben."));

    btnTestseite = new nvx::TNVXBitBtn(nvx::TButtonType::btnDrucken, QStringLiteral("Testseite drucken"), this);
    btnTestseite->setObjectName(QStringLiteral("btnTestseite"));
    btnUbernehmen = new nvx::TNVXBitBtn(nvx::TButtonType::btnUebernehmen, QStringLiteral("Übernehmen"), this);
    btnUbernehmen->setDefault(true);
    btnAbbrechen = new nvx::TNVXBitBtn(nvx::TButtonType::btnAbbrechen, QStringLiteral("Abbrechen"), this);
    for (auto* b : {btnTestseite, btnUbernehmen, btnAbbrechen})
        b->setMinimumSize(100, 25);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Drucker"), cobxDrucker);
    form->addRow(QStringLiteral("&Waagerecht"), edtHorizontal);
    form->addRow(QStringLiteral("&Senkrecht"), edtVertikal);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnTestseite);
    buttons->addStretch(1);
    buttons->addWidget(btnUbernehmen);
    buttons->addWidget(btnAbbrechen);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lblHinweis);
    layout->addStretch(1);
    layout->addLayout(buttons);

    const bool any = !printers.isEmpty();
    for (QWidget* w : {static_cast<QWidget*>(cobxDrucker), static_cast<QWidget*>(edtHorizontal),
                       static_cast<QWidget*>(edtVertikal), static_cast<QWidget*>(btnTestseite)})
        w->setEnabled(any);

    connect(cobxDrucker, &QComboBox::currentIndexChanged, this, &TfrmDruckerausgleich::showPrinter);
    connect(btnTestseite, &QPushButton::clicked, this, [this] { nvx::HandleExceptions([this] { PrintTestPage(); }); });
    connect(btnUbernehmen, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAbbrechen, &QPushButton::clicked, this, &QDialog::reject);

    // The default printer first, as printing would use it.
    const int preferred = cobxDrucker->findText(QPrinterInfo::defaultPrinterName());
    cobxDrucker->setCurrentIndex(preferred >= 0 ? preferred : 0);
    showPrinter(cobxDrucker->currentIndex());
    setMinimumWidth(460);
}

void TfrmDruckerausgleich::keepShownOffset()
{
    if (!m_shown.isNull())
        m_offsets[m_shown] = {edtHorizontal->value(), edtVertikal->value()};
}

void TfrmDruckerausgleich::showPrinter(int index)
{
    keepShownOffset();
    m_shown = index >= 0 ? cobxDrucker->itemText(index) : QString();
    const nvx::TPrinterOffset o = m_offsets.value(m_shown);
    edtHorizontal->setValue(o.X);
    edtVertikal->setValue(o.Y);
}

QMap<QString, nvx::TPrinterOffset> TfrmDruckerausgleich::Offsets() const
{
    QMap<QString, nvx::TPrinterOffset> offsets = m_offsets;
    if (!m_shown.isNull())
        offsets[m_shown] = {edtHorizontal->value(), edtVertikal->value()};
    return offsets;
}

bool TfrmDruckerausgleich::PrintTestPage()
{
    if (m_shown.isNull())
        return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(m_shown);
    printer.setFullPage(true);
    if (!nvx::DialogService::execPrintDialog(&printer, this))
        return false;
    blw::PrintCalibrationPage(printer, m_shown, {edtHorizontal->value(), edtVertikal->value()});
    return true;
}

void TfrmDruckerausgleich::done(int result)
{
    if (result == QDialog::Accepted)
        nvx::WritePrinterOffsets(Offsets());
    QDialog::done(result);
}

int EditDruckerausgleich(QWidget* owner)
{
    TfrmDruckerausgleich dlg(owner);
    return nvx::DialogService::execDialog(&dlg);
}
