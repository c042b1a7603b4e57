/*
 * Keeps the program's settings in an owner-only INI file through QSettings, and sends the database
 * password to the desktop secret store when one answers. TSettingsStore opens the file read-only
 * or read-write, checks the kind of each value it reads and restricts the file to its owner on
 * every flush. ReadSettings and WriteSettings walk the values in a fixed order. readPassword and
 * writePassword choose between file and store, sharing one process-wide record of the store's
 * answer and the password it holds.
 */
#include "settingsstore.h"
#include "exception.h"
#include "messages.h"
#include "secretstore.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QtEndian>
#include <cstring>

namespace nvx {

namespace {

const QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QString storePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/NVX-Software/Blattwerk.conf");
}

[[noreturn]] void wrongType(const QString& name)
{
    throw EConvertError(QStringLiteral("Ungültiger Datentyp für '%1'").arg(name));
}

const QString kPasswordName = QStringLiteral("DatabasePassword");

QString defaultPassword()
{
    // The default is taken from a freshly built TBlattwerkSettings.
    return TBlattwerkSettings().DatabasePassword;
}

// What this run knows of the secret store: whether it answers and the
// password it holds. A run that changes no password does not ask it again
// when it ends.
struct SecretStoreState {
    // Unknown until the store is first asked; writePassword still tries the store in that state.
    enum { Unknown, Usable, Unreachable, Refused } access = Unknown;
    std::optional<QString> held;
};

SecretStoreState& secretStore()
{
    static SecretStoreState state;
    return state;
}

void noteAccess(TSecretStore::Status status)
{
    SecretStoreState& st = secretStore();
    switch (status) {
    case TSecretStore::Status::Ok:
    case TSecretStore::Status::NotFound:
        // NotFound shows the store answers, so it counts as usable.
        st.access = SecretStoreState::Usable;
        break;
    case TSecretStore::Status::Unreachable:
        st.access = SecretStoreState::Unreachable;
        break;
    case TSecretStore::Status::Refused:
        st.access = SecretStoreState::Refused;
        break;
    }
}

// Puts password into the secret store; true when it is there now.
bool storeSecret(const QString& password)
{
    const TSecretStore::Status status = TSecretStore::Write(kPasswordName, password);
    noteAccess(status);
    if (status != TSecretStore::Status::Ok)
        return false;
    secretStore().held = password;
    return true;
}

// The password of the settings: one the file holds (not the default) wins,
// and moves into the secret store; otherwise the secret store's.
std::optional<QString> readPassword(const TSettingsStore& store)
{
    const std::optional<QString> inFile = store.readString(kPasswordName);
    // A file password equal to the default is not moved; the store is asked instead.
    if (inFile && *inFile != defaultPassword()) {
        if (storeSecret(*inFile)) {
            // The passed store is read-only; this one removes the moved password and flushes when
            // it goes out of scope.
            TSettingsStore writable(TSettingsStore::ReadWrite);
            writable.remove(kPasswordName);
        }
        // Returned even when the move failed; the password then stays in the file.
        return inFile;
    }
    QString secret;
    const TSecretStore::Status status = TSecretStore::Read(kPasswordName, secret);
    noteAccess(status);
    if (status == TSecretStore::Status::Ok) {
        secretStore().held = secret;
        return secret;
    }
    // No password from the store: the file's value is returned, which may be the default or
    // absent.
    return inFile;
}

void writePassword(TSettingsStore& store, const QString& password)
{
    SecretStoreState& st = secretStore();
    // The default is kept nowhere: it leaves the file, and the store entry goes only when this run
    // knows of one; held stays set when the removal fails.
    if (password == defaultPassword()) {
        store.remove(kPasswordName);
        if (st.held && TSecretStore::Remove(kPasswordName) == TSecretStore::Status::Ok)
            st.held.reset();
        return;
    }
    // Nothing is written when the store already holds this password. Otherwise any store not known
    // to be unreachable is tried, so with access Unknown the first attempt decides. An attempt
    // that finds no store sets Unreachable, and the file then keeps the password below.
    if (st.held == password || (st.access != SecretStoreState::Unreachable && storeSecret(password))) {
        store.remove(kPasswordName);
        return;
    }
    // Without a secret store the owner-only file keeps it; a store that
    // refused leaves the file as it is.
    if (st.access == SecretStoreState::Unreachable)
        store.writeString(kPasswordName, password);
}

} // namespace

TSettingsStore::TSettingsStore(Mode mode) : m_mode(mode)
{
    const QString path = storePath();
    if (mode == ReadOnly) {
        QFileInfo fi(path);
        // Read-only never creates the file; a missing one leaves the store closed and every read
        // empty.
        m_open = fi.isFile() && fi.isReadable();
    } else {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (!f.exists()) {
            // Made for its owner only before anything is written into it.
            if (f.open(QIODevice::WriteOnly, kOwnerOnly))
                f.close();
        }
        m_open = QFileInfo(path).isWritable();
    }
    // m_settings exists only when open; every member tests m_open first.
    if (m_open)
        m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

TSettingsStore::~TSettingsStore()
{
    // A read-write store writes back when destroyed, so a temporary one needs no flush call.
    if (m_open && m_mode == ReadWrite)
        flush();
}

bool TSettingsStore::isOpen() const
{
    return m_open;
}

QString TSettingsStore::fileName() const
{
    return storePath();
}

bool TSettingsStore::valueExists(const QString& name) const
{
    return m_open && m_settings->contains(name);
}

std::optional<QString> TSettingsStore::readString(const QString& name) const
{
    if (!valueExists(name))
        return std::nullopt;
    const QVariant v = m_settings->value(name);
    // A value written as bytes reads back as a QByteArray, and an unquoted INI value with commas
    // reads back as a QStringList; neither is taken as a string.
    if (v.typeId() == QMetaType::QByteArray || v.typeId() == QMetaType::QStringList)
        wrongType(name);
    return v.toString();
}

std::optional<qint32> TSettingsStore::readInteger(const QString& name) const
{
    if (!valueExists(name))
        return std::nullopt;
    const QVariant v = m_settings->value(name);
    if (v.typeId() == QMetaType::Int)
        return v.toInt();
    if (v.typeId() != QMetaType::QString)
        wrongType(name);
    bool ok = false;
    // Surrounding spaces are allowed: " 12 " gives 12, while "12.5" fails with EConvertError.
    const qint32 i = v.toString().trimmed().toInt(&ok);
    if (!ok)
        wrongType(name);
    return i;
}

std::optional<bool> TSettingsStore::readBool(const QString& name) const
{
    const auto i = readInteger(name);
    if (!i)
        return std::nullopt;
    return *i != 0;
}

std::optional<double> TSettingsStore::readBinaryDouble(const QString& name) const
{
    if (!valueExists(name))
        return std::nullopt;
    const QVariant v = m_settings->value(name);
    if (v.typeId() != QMetaType::QByteArray)
        wrongType(name);
    const QByteArray b = v.toByteArray();
    if (b.size() != 8)
        wrongType(name);
    // The double's IEEE bit pattern, least significant byte first: 1.0, with bits
    // 0x3FF0000000000000, is stored as 00 00 00 00 00 00 F0 3F.
    const quint64 bits = qFromLittleEndian<quint64>(b.constData());
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

void TSettingsStore::writeString(const QString& name, const QString& value)
{
    if (m_open)
        m_settings->setValue(name, value);
}

void TSettingsStore::writeInteger(const QString& name, qint32 value)
{
    if (m_open)
        m_settings->setValue(name, value);
}

void TSettingsStore::writeBool(const QString& name, bool value)
{
    writeInteger(name, value ? 1 : 0);
}

void TSettingsStore::writeBinaryDouble(const QString& name, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, 8);
    QByteArray b(8, '\0');
    qToLittleEndian(bits, b.data());
    if (m_open)
        m_settings->setValue(name, b);
}

void TSettingsStore::remove(const QString& name)
{
    if (m_open)
        m_settings->remove(name);
}

void TSettingsStore::flush()
{
    if (!m_open)
        return;
    m_settings->sync();
    // Set again after every sync, so the file stays owner-only however sync wrote it.
    QFile::setPermissions(storePath(), kOwnerOnly);
}

bool ReadSettings(TBlattwerkSettings& s,
                  const std::function<void(const std::optional<QString>& database)>& openDatabase)
{
    TSettingsStore store(TSettingsStore::ReadOnly);
    if (!store.isOpen())
        return false;
    // Each block stops at its first EConvertError: the bad value and the rest of its block keep
    // their defaults, but later blocks still run.
    HandleExceptions([&] {
        if (auto v = store.readString(QStringLiteral("DatabaseUser")))
            s.DatabaseUser = *v;
        if (auto v = readPassword(store))
            s.DatabasePassword = *v;
    });
    std::optional<QString> database;
    // Read on its own, so a bad Database value still reaches openDatabase, as an empty optional.
    HandleExceptions([&] { database = store.readString(QStringLiteral("Database")); });
    openDatabase(database);
    HandleExceptions([&] {
        if (auto v = store.readBool(QStringLiteral("CheckForUpdates")))
            s.CheckForUpdates = *v;
        if (auto v = store.readBinaryDouble(QStringLiteral("LastUpdateCheck")))
            s.LastUpdateCheck = *v;
        if (auto v = store.readBool(QStringLiteral("EnterAsTab")))
            s.EnterAsTab = *v;
        if (auto v = store.readBool(QStringLiteral("ShowFillOutTable")))
            s.ShowFillOutTable = *v;
        if (auto v = store.readInteger(QStringLiteral("DesignerRaster")))
            s.DesignerRaster = *v;
        if (auto v = store.readInteger(QStringLiteral("DesignerImageCompression")))
            s.DesignerImageCompression = *v;
    });
    return true;
}

void WriteSettings(const TBlattwerkSettings& s)
{
    TSettingsStore store(TSettingsStore::ReadWrite);
    if (!store.isOpen())
        return;
    store.writeString(QStringLiteral("Database"), s.Database);
    store.writeBool(QStringLiteral("CheckForUpdates"), s.CheckForUpdates);
    store.writeBinaryDouble(QStringLiteral("LastUpdateCheck"), s.LastUpdateCheck);
    store.writeBool(QStringLiteral("EnterAsTab"), s.EnterAsTab);
    store.writeBool(QStringLiteral("ShowFillOutTable"), s.ShowFillOutTable);
    store.writeInteger(QStringLiteral("DesignerRaster"), s.DesignerRaster);
    store.writeInteger(QStringLiteral("DesignerImageCompression"), s.DesignerImageCompression);
    store.writeString(QStringLiteral("DatabaseUser"), s.DatabaseUser);
    // Runs before flush, so the password's removal or write is synced together with the other
    // values.
    writePassword(store, s.DatabasePassword);
    store.flush();
}

} // namespace nvx
