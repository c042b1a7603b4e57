#pragma once
// The calibration of the printers: each printer moves its output by a
// millimetre or two and stretches or shrinks it a little, on each axis of
// its own, so printing moves and scales everything back by what the user
// measured for that printer. Stored per printer name in the settings file,
// read when printing and written when the user confirms the calibration
// dialog. Never applied to PDF files.

#include <QMap>
#include <QPointF>
#include <QString>
#include <optional>

namespace nvx {

// How a printer puts a position onto paper, along one axis: a position
// sent at p millimetres from the paper's edge lands at Shift + Stretch * p.
struct TPrinterAxis {
    double Shift = 0; // mm
    double Stretch = 1;

    // The axis from two marks: sent at sent1 and sent2, found on paper at
    // landed1 and landed2. Nothing when the marks were sent at one place.
    static std::optional<TPrinterAxis> FromMarks(double sent1, double landed1, double sent2, double landed2);
    double Landed(double sent) const { return Shift + Stretch * sent; }
};

// What printing does to make up for a printer, per axis: a position of p
// millimetres from the paper's top left corner is sent as Offset + Scale * p.
// Positive offsets move the output right and down.
struct TPrinterCalibration {
    double OffsetX = 0; // mm
    double OffsetY = 0;
    double ScaleX = 1;
    double ScaleY = 1;

    // The largest offset the calibration takes, each way (2 cm), and the
    // scales it takes (a printer off by more is broken, not calibrated).
    static constexpr double kOffsetLimit = 20;
    static constexpr double kMinScale = 0.8;
    static constexpr double kMaxScale = 1.25;

    // Where a position of the page is sent.
    QPointF Sent(QPointF mm) const { return {OffsetX + ScaleX * mm.x(), OffsetY + ScaleY * mm.y()}; }
    bool IsIdentity() const { return OffsetX == 0 && OffsetY == 0 && ScaleX == 1 && ScaleY == 1; }
    // Whether offsets and scales lie within the limits.
    bool IsWithinLimits() const;
    // Taken into the limits.
    TPrinterCalibration Limited() const;
    // The calibration that makes up for a printer that moves and stretches
    // as the axes say: every position lands where it is meant to.
    static TPrinterCalibration MakingUpFor(const TPrinterAxis& across, const TPrinterAxis& down);
    bool operator==(const TPrinterCalibration&) const = default;
};

// Every stored calibration by printer name. Settings of earlier versions
// (offsets only, in tenths of a millimetre) are read with scale 1.
QMap<QString, TPrinterCalibration> ReadPrinterCalibrations();
// The calibration of one printer; none (identity) when none is stored.
// Stored values beyond the limits are taken as the limits.
TPrinterCalibration ReadPrinterCalibration(const QString& printerName);
// Replaces the stored calibrations; printers without one are left out.
void WritePrinterCalibrations(const QMap<QString, TPrinterCalibration>& calibrations);

// The printer printed on last (the print dialog opens on it); empty when
// none is stored.
QString ReadLastPrinter();
void WriteLastPrinter(const QString& printerName);

} // namespace nvx
