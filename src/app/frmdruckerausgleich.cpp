/*
 * Printer calibration. For each printer, the user types where the two crosses of a test page
 * landed, and the dialog derives the shift and stretch of each axis from them. A printer's
 * TPrinterState (the calibration the page was printed with and the two measured positions) is kept
 * in m_states. The printer whose values fill the edits is m_shown. A change of printer first saves
 * the edits through keepShownState and then loads the next printer through stateOf. calibrationOf
 * turns a state into the calibration to store. Calibrations lays these over the stored ones, and
 * done writes them only on acceptance, and only when every printer in m_states gives one within
 * the limits.
 */
#include "frmdruckerausgleich.h"

#include "report/preview/frxtestpage.h"
#include "support/dialogservice.h"
#include "support/messages.h"
#include "support/widgets/application.h"
#include "support/widgets/nvxbitbtn.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPrinter>
#include <QPrinterInfo>
#include <QVBoxLayout>

namespace {

// A distance from the paper's edge, anywhere on an A4 sheet.
QDoubleSpinBox* distanceEdit(QWidget* parent, const QString& name, double paper)
{
    // The range runs from the paper edge to the far edge: 210 mm across and 297 mm down. Values
    // show one decimal, and each step is 0.5 mm.
    auto* edit = new QDoubleSpinBox(parent);
    edit->setObjectName(name);
    edit->setRange(0, paper);
    edit->setDecimals(1);
    edit->setSingleStep(0.5);
    edit->setSuffix(QStringLiteral(" mm"));
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

QString number(double value, int decimals)
{
    // German number format, so 0.98 with four decimals reads "0,9800".
    return QLocale(QLocale::German).toString(value, 'f', decimals);
}

// "waagerecht um 1,0 mm verschoben, Maßstab 0,9800"
QString axisText(const QString& axis, const nvx::TPrinterAxis& printer)
{
    return QStringLiteral("%1 um %2 mm verschoben, Maßstab %3")
        .arg(axis, number(printer.Shift, 1), number(printer.Stretch, 4));
}

} // namespace

QStringList TfrmDruckerausgleich::SystemPrinters()
{
    return QPrinterInfo::availablePrinterNames();
}

TfrmDruckerausgleich::TfrmDruckerausgleich(QWidget* owner, const QStringList& printers)
    : QDialog(owner), m_stored(nvx::ReadPrinterCalibrations())
{
    setObjectName(QStringLiteral("frmDruckerausgleich"));
    setWindowTitle(QStringLiteral("Druckerausgleich"));

    cobxDrucker = new QComboBox(this);
    cobxDrucker->setObjectName(QStringLiteral("cobxDrucker"));
    cobxDrucker->addItems(printers);
    cobxDrucker->setMinimumContentsLength(30);
    edtKreuz1Links = distanceEdit(this, QStringLiteral("edtKreuz1Links"), 210);
    edtKreuz1Oben = distanceEdit(this, QStringLiteral("edtKreuz1Oben"), 297);
    edtKreuz2Links = distanceEdit(this, QStringLiteral("edtKreuz2Links"), 210);
    edtKreuz2Oben = distanceEdit(this, QStringLiteral("edtKreuz2Oben"), 297);

    lblErgebnis = new QLabel(this);
    lblErgebnis->setObjectName(QStringLiteral("lblErgebnis"));
    lblErgebnis->setWordWrap(true);
    lblHinweis = new QLabel(this);
    lblHinweis->setWordWrap(true);
    lblHinweis->setText(
        printers.isEmpty()
            ? QStringLiteral("Es ist kein Drucker eingerichtet.")
            : QStringLiteral("Drucken Sie die Testseite und messen Sie mit einem Lineal, wie weit die Mitte "
                             "jedes Kreuzes vom linken und vom oberen Papierrand entfernt liegt. Aus den vier "
                             "Werten ergeben sich Verschiebung und Maßstab des Druckers; beim Drucken wird beides "
                             "ausgeglichen. In PDF-Dateien wird nie ausgeglichen."));

    btnTestseite = new nvx::TNVXBitBtn(nvx::TButtonType::btnDrucken, QStringLiteral("Testseite drucken"), this);
    btnTestseite->setObjectName(QStringLiteral("btnTestseite"));
    btnZuruecksetzen = new nvx::TNVXBitBtn(nvx::TButtonType::btnCustom, QStringLiteral("&Zurücksetzen"), this);
    btnZuruecksetzen->setObjectName(QStringLiteral("btnZuruecksetzen"));
    btnZuruecksetzen->setToolTip(QStringLiteral("Ohne Ausgleich drucken, bis neu gemessen ist"));
    btnUbernehmen = new nvx::TNVXBitBtn(nvx::TButtonType::btnUebernehmen, QStringLiteral("Übernehmen"), this);
    btnUbernehmen->setDefault(true);
    btnAbbrechen = new nvx::TNVXBitBtn(nvx::TButtonType::btnAbbrechen, QStringLiteral("Abbrechen"), this);
    for (auto* b : {btnTestseite, btnZuruecksetzen, btnUbernehmen, btnAbbrechen})
        b->setMinimumSize(100, 25);

    auto pair = [this](QDoubleSpinBox* left, QDoubleSpinBox* top) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("vom linken Rand"), this));
        row->addWidget(left);
        row->addSpacing(8);
        row->addWidget(new QLabel(QStringLiteral("vom oberen Rand"), this));
        row->addWidget(top);
        row->addStretch(1);
        return row;
    };
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Drucker"), cobxDrucker);
    auto* kreuz1 = new QLabel(QStringLiteral("Kreuz &1 (soll 20 / 20 mm)"), this);
    kreuz1->setBuddy(edtKreuz1Links);
    form->addRow(kreuz1, pair(edtKreuz1Links, edtKreuz1Oben));
    auto* kreuz2 = new QLabel(QStringLiteral("Kreuz &2 (soll 170 / 270 mm)"), this);
    kreuz2->setBuddy(edtKreuz2Links);
    form->addRow(kreuz2, pair(edtKreuz2Links, edtKreuz2Oben));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnTestseite);
    buttons->addWidget(btnZuruecksetzen);
    buttons->addStretch(1);
    buttons->addWidget(btnUbernehmen);
    buttons->addWidget(btnAbbrechen);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lblErgebnis);
    layout->addWidget(lblHinweis);
    layout->addStretch(1);
    layout->addLayout(buttons);

    const bool any = !printers.isEmpty();
    // Without any printer, only "Übernehmen" and "Abbrechen" stay enabled.
    for (QWidget* w : std::initializer_list<QWidget*>{cobxDrucker, edtKreuz1Links, edtKreuz1Oben, edtKreuz2Links,
                                                      edtKreuz2Oben, btnTestseite, btnZuruecksetzen})
        w->setEnabled(any);

    connect(cobxDrucker, &QComboBox::currentIndexChanged, this, &TfrmDruckerausgleich::showPrinter);
    for (QDoubleSpinBox* edit : {edtKreuz1Links, edtKreuz1Oben, edtKreuz2Links, edtKreuz2Oben})
        connect(edit, &QDoubleSpinBox::valueChanged, this, &TfrmDruckerausgleich::showResult);
    connect(btnTestseite, &QPushButton::clicked, this, [this] { nvx::HandleExceptions([this] { PrintTestPage(); }); });
    connect(btnZuruecksetzen, &QPushButton::clicked, this, [this] {
        // Sets the shown printer to a default-constructed calibration with both crosses at their
        // nominal places; calibrationOf then returns that calibration unchanged.
        showState(TPrinterState{{}, blw::kTestCross1Mm, blw::kTestCross2Mm});
    });
    connect(btnUbernehmen, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAbbrechen, &QPushButton::clicked, this, &QDialog::reject);

    // The default printer first, as printing would use it.
    const int preferred = cobxDrucker->findText(QPrinterInfo::defaultPrinterName());
    // setCurrentIndex emits no signal when the index is already current, hence the explicit
    // showPrinter below.
    cobxDrucker->setCurrentIndex(preferred >= 0 ? preferred : 0);
    showPrinter(cobxDrucker->currentIndex());
    setMinimumWidth(520);
}

TfrmDruckerausgleich::TPrinterState TfrmDruckerausgleich::stateOf(const QString& printer) const
{
    // For the shown printer, the edits are the current truth, together with the calibration its
    // page was printed with. Any other printer gives its kept state or, failing that, its stored
    // calibration with nominal crosses.
    if (printer == m_shown && !m_shown.isNull())
        return {m_states.value(m_shown).PrintedWith,
                {edtKreuz1Links->value(), edtKreuz1Oben->value()},
                {edtKreuz2Links->value(), edtKreuz2Oben->value()}};
    // A printer not yet shown: its stored calibration, its crosses where
    // they belong.
    return m_states.value(printer, TPrinterState{m_stored.value(printer), blw::kTestCross1Mm, blw::kTestCross2Mm});
}

std::optional<nvx::TPrinterCalibration> TfrmDruckerausgleich::calibrationOf(const TPrinterState& state)
{
    // Unchanged measurements mean nothing new was measured, so the calibration the page was
    // printed with stays.
    if (state.Landed1 == blw::kTestCross1Mm && state.Landed2 == blw::kTestCross2Mm)
        return state.PrintedWith;
    // Where the crosses were sent, and where they landed: the printer's
    // own moving and stretching.
    const QPointF sent1 = state.PrintedWith.Sent(blw::kTestCross1Mm);
    const QPointF sent2 = state.PrintedWith.Sent(blw::kTestCross2Mm);
    const auto across = nvx::TPrinterAxis::FromMarks(sent1.x(), state.Landed1.x(), sent2.x(), state.Landed2.x());
    const auto down = nvx::TPrinterAxis::FromMarks(sent1.y(), state.Landed1.y(), sent2.y(), state.Landed2.y());
    if (!across || !down || across->Stretch <= 0 || down->Stretch <= 0)
        return std::nullopt;
    return nvx::TPrinterCalibration::MakingUpFor(*across, *down);
}

void TfrmDruckerausgleich::keepShownState()
{
    if (!m_shown.isNull())
        m_states[m_shown] = stateOf(m_shown);
}

void TfrmDruckerausgleich::showState(const TPrinterState& state)
{
    // Without a shown printer (an empty list) there is nowhere to show anything.
    if (m_shown.isNull())
        return;
    m_states[m_shown] = state;
    // Signals are blocked so that the four setValue calls do not each run showResult; it runs once
    // below.
    const QSignalBlocker b1(edtKreuz1Links), b2(edtKreuz1Oben), b3(edtKreuz2Links), b4(edtKreuz2Oben);
    edtKreuz1Links->setValue(state.Landed1.x());
    edtKreuz1Oben->setValue(state.Landed1.y());
    edtKreuz2Links->setValue(state.Landed2.x());
    edtKreuz2Oben->setValue(state.Landed2.y());
    showResult();
}

void TfrmDruckerausgleich::showPrinter(int index)
{
    // The order matters. The edits still hold the previous printer's values, so they are saved
    // before m_shown changes, and the new state is read before m_shown names it; otherwise stateOf
    // would take the old edits for the new printer.
    keepShownState();
    // An index of -1 (an empty combo box) gives a null name, and showState then does nothing.
    const QString printer = index >= 0 ? cobxDrucker->itemText(index) : QString();
    const TPrinterState state = stateOf(printer);
    m_shown = printer;
    showState(state);
}

void TfrmDruckerausgleich::showResult()
{
    if (m_shown.isNull()) {
        lblErgebnis->clear();
        return;
    }
    const std::optional<nvx::TPrinterCalibration> c = calibrationOf(stateOf(m_shown));
    // Covers both a measurement that gives no calibration and one outside the limits; the wording
    // states limits of 20 mm and 20 %.
    if (!c || !c->IsWithinLimits()) {
        lblErgebnis->setText(QStringLiteral("Diese Messwerte können nicht stimmen: der Drucker wäre um mehr als "
                                            "20 mm verschoben oder um mehr als 20 % gestreckt. Bitte messen Sie "
                                            "noch einmal nach."));
        return;
    }
    // How the printer prints without calibration.
    const nvx::TPrinterAxis across{-c->OffsetX / c->ScaleX, 1 / c->ScaleX};
    const nvx::TPrinterAxis down{-c->OffsetY / c->ScaleY, 1 / c->ScaleY};
    lblErgebnis->setText(c->IsIdentity() ? QStringLiteral("Der Drucker druckt ohne Ausgleich genau.")
                                         : QStringLiteral("Ohne Ausgleich druckt der Drucker %1, %2.")
                                               .arg(axisText(QStringLiteral("waagerecht"), across),
                                                    axisText(QStringLiteral("senkrecht"), down)));
}

QMap<QString, nvx::TPrinterCalibration> TfrmDruckerausgleich::Calibrations() const
{
    // Starts from the stored map and recomputes each printer that was shown. A printer whose
    // values give no calibration keeps its stored one.
    QMap<QString, nvx::TPrinterCalibration> calibrations = m_stored;
    QStringList printers = m_states.keys();
    if (!m_shown.isNull() && !printers.contains(m_shown))
        printers << m_shown;
    for (const QString& printer : printers)
        calibrations[printer] = calibrationOf(stateOf(printer)).value_or(m_stored.value(printer));
    return calibrations;
}

bool TfrmDruckerausgleich::PrintTestPage()
{
    if (m_shown.isNull())
        return false;
    const std::optional<nvx::TPrinterCalibration> c = calibrationOf(stateOf(m_shown));
    // Refuses to print from impossible values and shows the same text that lblErgebnis holds.
    if (!c || !c->IsWithinLimits()) {
        nvx::ShowError(lblErgebnis->text());
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(m_shown);
    // A full page puts the origin at the paper's edge, which is where the distances are measured
    // from.
    printer.setFullPage(true);
    if (!nvx::DialogService::execPrintDialog(&printer, this))
        return false;
    blw::PrintCalibrationPage(printer, m_shown, *c);
    // The crosses of the new page are the ones to measure now.
    showState(TPrinterState{*c, blw::kTestCross1Mm, blw::kTestCross2Mm});
    return true;
}

void TfrmDruckerausgleich::done(int result)
{
    if (result == QDialog::Accepted) {
        // Saves the edits first, so the shown printer is checked too.
        keepShownState();
        QString wrong;
        // Stops at the first wrong printer in key order.
        for (auto it = m_states.cbegin(); it != m_states.cend() && wrong.isNull(); ++it) {
            const std::optional<nvx::TPrinterCalibration> c = calibrationOf(it.value());
            if (!c || !c->IsWithinLimits())
                wrong = it.key();
        }
        if (!wrong.isNull()) {
            // Changing the selection runs showPrinter, which shows the wrong printer's values.
            // Returning before QDialog::done keeps the dialog open and writes nothing.
            cobxDrucker->setCurrentText(wrong);
            nvx::ShowError(QStringLiteral("Die Messwerte für den Drucker „%1“ können nicht stimmen: der Drucker wäre "
                                          "um mehr als 20 mm verschoben oder um mehr als 20 % gestreckt. Bitte "
                                          "messen Sie noch einmal nach.")
                               .arg(wrong));
            return;
        }
        nvx::WritePrinterCalibrations(Calibrations());
    }
    QDialog::done(result);
}

int EditDruckerausgleich(QWidget* owner)
{
    TfrmDruckerausgleich dlg(owner);
    // Returns the dialog's result code; only an accepted dialog has written the calibrations.
    return nvx::DialogService::execDialog(&dlg);
}
