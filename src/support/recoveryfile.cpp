/*
 * Keeps an editing window's unsaved state as a compact JSON file in an owner-only folder under the
 * data folder. Write names a new file on first use, stamps Written and replaces the file in one
 * step through QSaveFile; Remove deletes it. Parse accepts a text only when the marker, version,
 * Kind and Written check out. Read adds the file name, and ReadAll gathers one database's files,
 * oldest first.
 */
#include "recoveryfile.h"
#include "exception.h"
#include "folders.h"
#include "privatefolder.h"
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUuid>
#include <algorithm>

namespace nvx {

namespace {

// Parse refuses any text whose Format or Version differs, so files of another kind or layout are
// skipped rather than misread.
const char* const kFormat = "Blattwerk-Wiederherstellung";
const int kFormatVersion = 1;

QString suffix()
{
    return QStringLiteral(".wiederherstellung");
}

} // namespace

QString TRecoveryFile::Folder()
{
    const QString folder = QDir(GetDataFolder()).filePath(QStringLiteral("Wiederherstellung"));
    QString why;
    // Throws, so Write stops before naming or writing any file.
    if (!MakeOwnerOnlyFolder(folder, &why))
        throw Exception(QStringLiteral("Der Ordner für ungesicherte Änderungen %1 kann nicht angelegt werden: %2")
                            .arg(QDir::toNativeSeparators(folder), why));
    return folder;
}

void TRecoveryFile::Write(TRecoveryData& data)
{
    // A first write names the file Kind-uuid.wiederherstellung and keeps that name in data, so
    // later writes replace the same file.
    if (data.FileName.isEmpty())
        data.FileName = QDir(Folder()).filePath(data.Kind + QLatin1Char('-')
                                                + QUuid::createUuid().toString(QUuid::WithoutBraces) + suffix());
    else
        Folder(); // made again if someone removed it
    // Set before serializing, so the stored time equals data.Written; it stays set even if the
    // write below throws.
    data.Written = QDateTime::currentDateTime();
    QJsonObject o;
    o.insert(QStringLiteral("Format"), QLatin1String(kFormat));
    o.insert(QStringLiteral("Version"), kFormatVersion);
    o.insert(QStringLiteral("Kind"), data.Kind);
    o.insert(QStringLiteral("Database"), data.Database);
    o.insert(QStringLiteral("RecordID"), data.RecordID);
    // Kept as a decimal string because QJsonValue holds numbers as double, with 53 bits of
    // precision, so a qint64 such as 2^53+1 would come back changed.
    o.insert(QStringLiteral("RecordVersion"), QString::number(data.RecordVersion));
    o.insert(QStringLiteral("ParentID"), data.ParentID);
    o.insert(QStringLiteral("Bezeichnung"), data.Bezeichnung);
    o.insert(QStringLiteral("Title"), data.Title);
    o.insert(QStringLiteral("Content"), data.Content);
    o.insert(QStringLiteral("Written"), data.Written.toString(Qt::ISODateWithMs));

    QSaveFile file(data.FileName);
    // Owner-only from the first byte: the temporary file is made with these
    // rights, and the folder lets nobody else in anyway.
    const bool ok = file.open(QIODevice::WriteOnly)
        && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        && file.write(QJsonDocument(o).toJson(QJsonDocument::Compact)) >= 0 && file.commit();
    if (!ok)
        throw Exception(QStringLiteral("Die ungesicherten Änderungen konnten nicht in %1 geschrieben werden: %2")
                            .arg(QDir::toNativeSeparators(data.FileName), file.errorString()));
}

void TRecoveryFile::Remove(const QString& fileName)
{
    if (!fileName.isEmpty())
        QFile::remove(fileName);
}

bool TRecoveryFile::Parse(const QByteArray& text, TRecoveryData& data)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    if (o.value(QStringLiteral("Format")).toString() != QLatin1String(kFormat)
        || o.value(QStringLiteral("Version")).toInt() != kFormatVersion)
        return false;
    // Filled as a local copy, so data stays untouched whenever Parse returns false.
    TRecoveryData d;
    d.Kind = o.value(QStringLiteral("Kind")).toString();
    d.Database = o.value(QStringLiteral("Database")).toString();
    // A missing or non-integral RecordID reads as -1, like a record not stored yet.
    d.RecordID = o.value(QStringLiteral("RecordID")).toInt(-1);
    bool versionOk = false;
    d.RecordVersion = o.value(QStringLiteral("RecordVersion")).toString().toLongLong(&versionOk);
    if (!versionOk)
        d.RecordVersion = -1;
    d.ParentID = o.value(QStringLiteral("ParentID")).toInt(-1);
    d.Bezeichnung = o.value(QStringLiteral("Bezeichnung")).toString();
    d.Title = o.value(QStringLiteral("Title")).toString();
    d.Content = o.value(QStringLiteral("Content")).toString();
    d.Written = QDateTime::fromString(o.value(QStringLiteral("Written")).toString(), Qt::ISODateWithMs);
    // Only Kind and Written are required; the other fields may be empty or -1.
    if (d.Kind.isEmpty() || !d.Written.isValid())
        return false;
    data = d;
    return true;
}

bool TRecoveryFile::Read(const QString& fileName, TRecoveryData& data)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    TRecoveryData d;
    if (!Parse(file.readAll(), d))
        return false;
    // FileName is not in the JSON; it is the path the file was found under.
    d.FileName = fileName;
    data = d;
    return true;
}

QList<TRecoveryData> TRecoveryFile::ReadAll(const QString& database)
{
    QList<TRecoveryData> found;
    // The path is built without Folder(), so looking for files never creates the folder or throws.
    const QString folder = QDir(GetDataFolder()).filePath(QStringLiteral("Wiederherstellung"));
    // Only a folder that nobody else could have put files into.
    if (!QFileInfo(folder).isDir() || !IsSafeFolder(folder))
        return found;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QLatin1Char('*') + suffix()}, QDir::Files)) {
        TRecoveryData d;
        // Unreadable files and those of other databases are skipped and left on disk.
        if (Read(dir.filePath(name), d) && d.Database == database)
            found.append(d);
    }
    // stable_sort keeps the directory order among files with equal Written times.
    std::stable_sort(found.begin(), found.end(),
                     [](const TRecoveryData& a, const TRecoveryData& b) { return a.Written < b.Written; });
    return found;
}

} // namespace nvx
