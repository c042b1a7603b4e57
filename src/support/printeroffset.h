#pragma once
// The calibration of the printers: each printer moves its output by a
// millimetre or two, so printing moves everything back by the offset the
// user measured for that printer. Stored per printer name in the settings
// file, read when printing and written when the user confirms the
// calibration dialog.

#include <QMap>
#include <QPointF>
#include <QString>

namespace nvx {

// Tenths of a millimetre; positive values move the output right and down.
struct TPrinterOffset {
    int X = 0;
    int Y = 0;

    // The largest offset the calibration takes, each way (2 cm).
    static constexpr int Limit = 200;

    bool IsZero() const { return X == 0 && Y == 0; }
    QPointF Millimetres() const { return {X / 10.0, Y / 10.0}; }
    bool operator==(const TPrinterOffset&) const = default;
};

// Every stored offset by printer name.
QMap<QString, TPrinterOffset> ReadPrinterOffsets();
// The offset of one printer; zero when none is stored. Stored values beyond
// the limit are taken as the limit.
TPrinterOffset ReadPrinterOffset(const QString& printerName);
// Replaces the stored offsets; printers with a zero offset are left out.
void WritePrinterOffsets(const QMap<QString, TPrinterOffset>& offsets);

// The printer printed on last (the print dialog opens on it); empty when
// none is stored.
QString ReadLastPrinter();
void WriteLastPrinter(const QString& printerName);

} // namespace nvx
