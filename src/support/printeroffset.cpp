#include "printeroffset.h"

#include "settingsstore.h"

#include <QSettings>
#include <algorithm>

namespace nvx {

namespace {

const QString kGroup = QStringLiteral("PrinterOffsets");
const QString kLastPrinter = QStringLiteral("Printing/LastPrinter");

int limited(const QVariant& value)
{
    return std::clamp(value.toInt(), -TPrinterOffset::Limit, TPrinterOffset::Limit);
}

} // namespace

QMap<QString, TPrinterOffset> ReadPrinterOffsets()
{
    QMap<QString, TPrinterOffset> offsets;
    TSettingsStore store(TSettingsStore::ReadOnly);
    if (!store.isOpen())
        return offsets;
    QSettings settings(store.fileName(), QSettings::IniFormat);
    const int count = settings.beginReadArray(kGroup);
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        offsets.insert(settings.value(QStringLiteral("Printer")).toString(),
                       {limited(settings.value(QStringLiteral("X"))), limited(settings.value(QStringLiteral("Y")))});
    }
    settings.endArray();
    return offsets;
}

TPrinterOffset ReadPrinterOffset(const QString& printerName)
{
    return ReadPrinterOffsets().value(printerName);
}

void WritePrinterOffsets(const QMap<QString, TPrinterOffset>& offsets)
{
    TSettingsStore store(TSettingsStore::ReadWrite);
    if (!store.isOpen())
        return;
    {
        QSettings settings(store.fileName(), QSettings::IniFormat);
        settings.remove(kGroup);
        settings.beginWriteArray(kGroup);
        int i = 0;
        for (auto it = offsets.begin(); it != offsets.end(); ++it) {
            if (it->IsZero())
                continue;
            settings.setArrayIndex(i++);
            settings.setValue(QStringLiteral("Printer"), it.key());
            settings.setValue(QStringLiteral("X"), it->X);
            settings.setValue(QStringLiteral("Y"), it->Y);
        }
        settings.endArray();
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
