#pragma once
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class QSettings;

namespace nvx {

// The user's settings file: $XDG_CONFIG_HOME/NVX-Software/Blattwerk.conf (INI),
// readable by its owner only. Values keep the kinds of the original store:
// strings, 32-bit integers and 8-byte binary doubles; reading a value of
// another kind fails with an EConvertError naming the value.
class TSettingsStore {
public:
    enum Mode { ReadOnly, ReadWrite };
    explicit TSettingsStore(Mode mode);
    ~TSettingsStore();

    // ReadOnly: false when the file does not exist (nothing is read then).
    // ReadWrite: false when the file can neither be opened nor created.
    bool isOpen() const;
    QString fileName() const;

    bool valueExists(const QString& name) const;
    std::optional<QString> readString(const QString& name) const;
    std::optional<qint32> readInteger(const QString& name) const;
    std::optional<bool> readBool(const QString& name) const; // any value other than 0 is true
    std::optional<double> readBinaryDouble(const QString& name) const;

    void writeString(const QString& name, const QString& value);
    void writeInteger(const QString& name, qint32 value);
    void writeBool(const QString& name, bool value); // 0 or 1
    void writeBinaryDouble(const QString& name, double value);
    void remove(const QString& name);
    // Writes to disk and restricts the file to its owner.
    void flush();

private:
    Mode m_mode;
    bool m_open = false;
    std::unique_ptr<QSettings> m_settings;
};

// The values of the store, with their defaults. The data module holds them
// while the program runs; Database's default (data folder + "Blattwerk.gdb")
// is set by the data module.
struct TBlattwerkSettings {
    QString Database;
    bool CheckForUpdates = false;
    double LastUpdateCheck = 0; // days since 30.12.1899
    bool EnterAsTab = false;
    bool ShowFillOutTable = false;
    qint32 DesignerRaster = 8;
    qint32 DesignerImageCompression = 80;
    // Credentials of the database connection. The password lives in the
    // desktop's secret store; only when none is reachable in the settings
    // file (owner-only). The default is never written.
    QString DatabaseUser = QStringLiteral("SYSDBA");
    QString DatabasePassword = QStringLiteral("masterkey");
};

// Reads the store once: the credentials (the password from the settings
// file when it holds one other than the default, as older versions wrote
// it; that one moves into the secret store when one is reachable; else from
// the secret store), then "Database" (handed to
// openDatabase, with an empty optional when the value is missing), then the
// further values in their fixed order. A value of the wrong kind is shown in
// the default error box and it and the values after it keep their defaults.
// Returns false when the store does not exist (nothing read, openDatabase
// not called).
bool ReadSettings(TBlattwerkSettings& settings,
                  const std::function<void(const std::optional<QString>& database)>& openDatabase);
// Writes all values in their fixed order, "Database" first. The password
// goes to the secret store, or to the file only when no store is reachable;
// the default password is removed from both.
void WriteSettings(const TBlattwerkSettings& settings);

} // namespace nvx
