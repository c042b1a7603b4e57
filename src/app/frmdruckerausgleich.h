#pragma once
#include "support/printeroffset.h"
#include <QDialog>
#include <QMap>
#include <QPointF>
#include <QStringList>
#include <optional>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
namespace nvx {
class TNVXBitBtn;
}

// The printer calibration ("Druckerausgleich..." under Extra): for each
// printer the user prints the test page, measures where its two crosses
// landed and enters the four distances from the paper's edges; the dialog
// derives how far the printer moves and how much it stretches its output
// on each axis, and the calibration that makes up for it. The calibrations
// of all printers are stored when the user confirms.
class TfrmDruckerausgleich : public QDialog {
    Q_OBJECT
public:
    // printers: the names to offer (the system's printers by default).
    explicit TfrmDruckerausgleich(QWidget* owner = nullptr, const QStringList& printers = SystemPrinters());

    static QStringList SystemPrinters();

    // The calibrations as they stand in the dialog, the shown printer's
    // included, and those of printers not offered as they were stored.
    QMap<QString, nvx::TPrinterCalibration> Calibrations() const;
    // Prints the test page for the shown printer with its calibration as
    // it stands (after the print dialog); the crosses on that page are
    // then the ones to measure. False when the user cancelled.
    bool PrintTestPage();

    void done(int result) override;

    QComboBox* cobxDrucker;
    QDoubleSpinBox* edtKreuz1Links;
    QDoubleSpinBox* edtKreuz1Oben;
    QDoubleSpinBox* edtKreuz2Links;
    QDoubleSpinBox* edtKreuz2Oben;
    QLabel* lblErgebnis;
    QLabel* lblHinweis;
    nvx::TNVXBitBtn* btnTestseite;
    nvx::TNVXBitBtn* btnZuruecksetzen;
    nvx::TNVXBitBtn* btnUbernehmen;
    nvx::TNVXBitBtn* btnAbbrechen;

private:
    // A printer as the dialog holds it: the calibration its last test page
    // was printed with, and where the user found that page's crosses.
    struct TPrinterState {
        nvx::TPrinterCalibration PrintedWith;
        QPointF Landed1;
        QPointF Landed2;
    };

    TPrinterState stateOf(const QString& printer) const;
    // The calibration from a state; nothing when the crosses cannot be told
    // apart.
    static std::optional<nvx::TPrinterCalibration> calibrationOf(const TPrinterState& state);
    void showPrinter(int index);
    void keepShownState();
    void showState(const TPrinterState& state);
    void showResult();

    QMap<QString, nvx::TPrinterCalibration> m_stored;
    QMap<QString, TPrinterState> m_states;
    QString m_shown;
};

// Runs the dialog modally; returns its result.
int EditDruckerausgleich(QWidget* owner);
