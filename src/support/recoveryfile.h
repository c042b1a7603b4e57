#pragma once
// What an editing window holds and has not stored yet, kept in a file of
// its own, so that the end of the session, a signal to end or a crash loses
// at most the last minute of work. The files lie in the folder
// "Wiederherstellung" of the data folder, which only their owner may enter;
// each file is readable and writable by its owner only. The next start
// offers every file of its database once.
#include <QDateTime>
#include <QList>
#include <QString>

namespace nvx {

struct TRecoveryData {
    QString Kind; // the window: "Formular" or "Inhalt"
    QString Database; // the database the record belongs to
    int RecordID = -1; // -1: not stored yet
    qint64 RecordVersion = -1; // the version the window loaded or last stored
    int ParentID = -1; // the group of a form, the form of a filled copy
    QString Bezeichnung; // the name as typed
    QString Title; // how the offer names the content
    QString Content; // the form text or the filled-content text
    QDateTime Written; // when the file was written
    QString FileName; // where the file lies; empty until written

    bool operator==(const TRecoveryData&) const = default;
};

class TRecoveryFile {
public:
    // The folder of the recovery files (made owner-only when missing).
    // Throws nvx::Exception when it cannot be made safely.
    static QString Folder();
    // Writes data into data.FileName, or into a new file when it names none
    // (FileName is set then), with Written set to now. The old content is
    // replaced in one step: a crash while writing leaves the old file.
    // Throws nvx::Exception when the file cannot be written.
    static void Write(TRecoveryData& data);
    // Removes the file; nothing happens for an empty name or a missing file.
    static void Remove(const QString& fileName);
    // Every readable recovery file of the database, oldest first. Files of
    // other databases and files that cannot be read stay where they are.
    static QList<TRecoveryData> ReadAll(const QString& database);
    // One file; false when it cannot be read as a recovery file.
    static bool Read(const QString& fileName, TRecoveryData& data);
    // The data of a file's text (for tests and fuzzing); false when the
    // text is no recovery file.
    static bool Parse(const QByteArray& text, TRecoveryData& data);
};

} // namespace nvx
