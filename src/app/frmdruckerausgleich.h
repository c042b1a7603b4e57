#pragma once
#include "support/printeroffset.h"
#include <QDialog>
#include <QMap>
#include <QStringList>

class QComboBox;
class QLabel;
class QSpinBox;
namespace nvx {
class TNVXBitBtn;
}

// The printer calibration ("Druckerausgleich..." under Extra): for each
// printer a horizontal and a vertical offset in tenths of a millimetre by
// which printing moves everything, and a test page to measure them. The
// offsets of all printers are stored when the user confirms.
class TfrmDruckerausgleich : public QDialog {
    Q_OBJECT
public:
    // printers: the names to offer (the system's printers by default).
    explicit TfrmDruckerausgleich(QWidget* owner = nullptr, const QStringList& printers = SystemPrinters());

    static QStringList SystemPrinters();

    // The offsets as they stand in the dialog, the shown printer's included.
    QMap<QString, nvx::TPrinterOffset> Offsets() const;
    // Prints the test page for the shown printer with the offset as entered
    // (after the print dialog); false when the user cancelled.
    bool PrintTestPage();

    void done(int result) override;

    QComboBox* cobxDrucker;
    QSpinBox* edtHorizontal;
    QSpinBox* edtVertikal;
    QLabel* lblHinweis;
    nvx::TNVXBitBtn* btnTestseite;
    nvx::TNVXBitBtn* btnUbernehmen;
    nvx::TNVXBitBtn* btnAbbrechen;

private:
    void showPrinter(int index);
    void keepShownOffset();

    QMap<QString, nvx::TPrinterOffset> m_offsets;
    QString m_shown;
};

// Runs the dialog modally; returns its result.
int EditDruckerausgleich(QWidget* owner);
