/*
 * Keeps one calibration per printer in the settings file and derives it from measured marks.
 * FromMarks fits a printer's axis from two marks, MakingUpFor inverts two axes into a calibration,
 * and Limited clamps it. Reading walks the PrinterOffsets array of the read-only store, turning
 * tenths of a millimetre into millimetres and clamping each entry. Writing replaces the whole
 * array under the read-write store and flushes it. The last printer sits under its own key.
 */
#include "printeroffset.h"

#include "settingsstore.h"

#include <QSettings>
#include <algorithm>
#include <cmath>

namespace nvx {

namespace {

const QString kGroup = QStringLiteral("PrinterOffsets");
const QString kLastPrinter = QStringLiteral("Printing/LastPrinter");

// Offsets are kept in tenths of a millimetre, as ever; scales as factors.
double tenthsToMm(const QVariant& value)
{
    const double mm = value.toDouble() / 10;
    return std::isfinite(mm) ? mm : 0;
}

double scaleOf(const QVariant& value)
{
    bool ok = false;
    const double scale = value.toDouble(&ok);
    // A value that does not convert, or is not finite, reads as scale 1.
    return ok && std::isfinite(scale) ? scale : 1;
}

} // namespace

std::optional<TPrinterAxis> TPrinterAxis::FromMarks(double sent1, double landed1, double sent2, double landed2)
{
    // Marks sent at one place give no slope; the tolerance also keeps the division below from
    // using a near-zero distance.
    if (std::abs(sent2 - sent1) < 1e-9)
        return std::nullopt;
    // Example: marks sent at 10 and 110 mm are found at 11 and 112 mm, so stretch is 101/100 =
    // 1.01 and shift is 11 - 1.01*10 = 0.9 mm.
    const double stretch = (landed2 - landed1) / (sent2 - sent1);
    return TPrinterAxis{landed1 - stretch * sent1, stretch};
}

bool TPrinterCalibration::IsWithinLimits() const
{
    // True only when clamping changes nothing; a NaN, which never compares equal, gives false.
    return Limited() == *this;
}

TPrinterCalibration TPrinterCalibration::Limited() const
{
    const auto offset = [](double mm) { return std::isfinite(mm) ? std::clamp(mm, -kOffsetLimit, kOffsetLimit) : 0; };
    const auto scale = [](double k) { return std::isfinite(k) ? std::clamp(k, kMinScale, kMaxScale) : 1; };
    return {offset(OffsetX), offset(OffsetY), scale(ScaleX), scale(ScaleY)};
}

// Per axis, Scale = 1/Stretch and Offset = -Shift/Stretch. For shift 0.9 and stretch 1.01 that
// gives scale 0.990 and offset -0.891 mm.
TPrinterCalibration TPrinterCalibration::MakingUpFor(const TPrinterAxis& across, const TPrinterAxis& down)
{
    // Shift + Stretch * (Offset + Scale * p) = p for every p.
    return {-across.Shift / across.Stretch, -down.Shift / down.Stretch, 1 / across.Stretch, 1 / down.Stretch};
}

QMap<QString, TPrinterCalibration> ReadPrinterCalibrations()
{
    QMap<QString, TPrinterCalibration> calibrations;
    TSettingsStore store(TSettingsStore::ReadOnly);
    if (!store.isOpen())
        return calibrations;
    QSettings settings(store.fileName(), QSettings::IniFormat);
    const int count = settings.beginReadArray(kGroup);
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        const TPrinterCalibration c{
            tenthsToMm(settings.value(QStringLiteral("X"))), tenthsToMm(settings.value(QStringLiteral("Y"))),
            scaleOf(settings.value(QStringLiteral("ScaleX"), 1)), scaleOf(settings.value(QStringLiteral("ScaleY"), 1))};
        // QMap::insert keeps the last entry of a printer named twice.
        calibrations.insert(settings.value(QStringLiteral("Printer")).toString(), c.Limited());
    }
    settings.endArray();
    return calibrations;
}

TPrinterCalibration ReadPrinterCalibration(const QString& printerName)
{
    return ReadPrinterCalibrations().value(printerName);
}

void WritePrinterCalibrations(const QMap<QString, TPrinterCalibration>& calibrations)
{
    TSettingsStore store(TSettingsStore::ReadWrite);
    if (!store.isOpen())
        return;
    {
        QSettings settings(store.fileName(), QSettings::IniFormat);
        // The old array is removed first, so entries no longer in the map do not linger at higher
        // indices.
        settings.remove(kGroup);
        settings.beginWriteArray(kGroup);
        int i = 0;
        for (auto it = calibrations.begin(); it != calibrations.end(); ++it) {
            // Identity calibrations are not stored; i counts only written entries, so the array
            // has no gaps.
            if (it->IsIdentity())
                continue;
            settings.setArrayIndex(i++);
            settings.setValue(QStringLiteral("Printer"), it.key());
            settings.setValue(QStringLiteral("X"), it->OffsetX * 10);
            settings.setValue(QStringLiteral("Y"), it->OffsetY * 10);
            // Left out at 1, so that a calibration that only moves reads
            // as before.
            if (it->ScaleX != 1)
                settings.setValue(QStringLiteral("ScaleX"), it->ScaleX);
            if (it->ScaleY != 1)
                settings.setValue(QStringLiteral("ScaleY"), it->ScaleY);
        }
        settings.endArray();
        // The settings are synced and closed within the block before store.flush runs.
        settings.sync();
    }
    store.flush();
}

QString ReadLastPrinter()
{
    TSettingsStore store(TSettingsStore::ReadOnly);
    if (!store.isOpen())
        return {};
    return QSettings(store.fileName(), QSettings::IniFormat).value(kLastPrinter).toString();
}

void WriteLastPrinter(const QString& printerName)
{
    if (printerName == ReadLastPrinter())
        return;
    TSettingsStore store(TSettingsStore::ReadWrite);
    if (!store.isOpen())
        return;
    {
        QSettings settings(store.fileName(), QSettings::IniFormat);
        settings.setValue(kLastPrinter, printerName);
        settings.sync();
    }
    store.flush();
}

} // namespace nvx
