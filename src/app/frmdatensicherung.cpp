/*
 * Backup of the open database and restore into a new database, each with a progress window. Both
 * interactive functions ask for their files and then hand the engine's service to runWithProgress.
 * That function shows a TfrmDatensicherung and gives the service a callback that feeds each report
 * line to ShowLine. The window refuses to close and ignores Escape. Each line handles the pending
 * events except user input, so the window keeps painting during the blocking service call. After a
 * restore, RestoreInteractive opens the new database and goes back to the old one if that fails.
 */
#include "frmdatensicherung.h"

#include "data/datensicherung.h"
#include "data/dmmain.h"
#include "data/nvxibdb.h"
#include "support/widgets/application.h"
#include "support/dialogservice.h"
#include "support/exception.h"
#include "support/folders.h"
#include "support/messages.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

const QString kBackupFilter = QStringLiteral("Datensicherungen (*.fbk);;Alle Dateien (*)");

// Runs work with the progress window on screen; the window follows the
// engine's report lines and goes away when the work ends, whatever the end.
void runWithProgress(QWidget* owner, const QString& caption, const QString& info,
                     const std::function<void(const fb::ServiceOutput&)>& work)
{
    TfrmDatensicherung window(owner, caption, info);
    window.show();
    // Paints the window once before the service blocks; it would otherwise stay blank until the
    // first report line.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    work([&window](const QString& line) { window.ShowLine(line); });
}

// "server:" of a connection string on a server, empty for a local file.
QString serverPrefix(const QString& databaseName)
{
    // For a database on a server, this is the server followed by a colon. RestoreInteractive puts
    // it in front of the chosen path so that the restore goes to the same server.
    const nvx::TDatabaseNameParts parts = nvx::SplitDatabaseName(databaseName);
    return parts.Protocol == nvx::TProtocol::Local ? QString() : parts.Server + QLatin1Char(':');
}

QString baseNameOf(const QString& databaseName)
{
    // completeBaseName drops only the last suffix, so "daten.fdb" gives "daten" and "a.b.fdb"
    // gives "a.b".
    return QFileInfo(nvx::SplitDatabaseName(databaseName).Path).completeBaseName();
}

} // namespace

TfrmDatensicherung::TfrmDatensicherung(QWidget* owner, const QString& caption, const QString& info)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmDatensicherung"));
    setWindowTitle(caption);
    setMinimumWidth(460);
    auto* layout = new QVBoxLayout(this);
    lblInfo = new QLabel(info, this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 0); // the engine does not say how much is left
    lblZeile = new QLabel(this);
    lblZeile->setObjectName(QStringLiteral("lblZeile"));
    lblZeile->setMinimumWidth(420);
    lblZeile->setTextFormat(Qt::PlainText);
    layout->addWidget(lblInfo);
    layout->addWidget(ProgressBar);
    layout->addWidget(lblZeile);
}

// Only non-empty lines are counted in LineCount. The text is shortened in the middle to fit the
// label, and the full text stays in the tool tip.
void TfrmDatensicherung::ShowLine(const QString& line)
{
    if (!line.isEmpty()) {
        ++m_lines;
        const QString text = line.trimmed();
        lblZeile->setText(lblZeile->fontMetrics().elidedText(text, Qt::ElideMiddle, lblZeile->width()));
        lblZeile->setToolTip(text);
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmDatensicherung::closeEvent(QCloseEvent* event)
{
    // Ignored for the whole run; the window ends only when runWithProgress destroys it.
    event->ignore();
}

void TfrmDatensicherung::keyPressEvent(QKeyEvent* event)
{
    // Escape would reject the window while the engine still works.
    event->ignore();
}

bool BackupInteractive(QWidget* owner)
{
    // Throws when no database is connected, unlike a restore, which returns false silently when
    // dmMain is missing.
    if (!dmMain || !dmMain->Connected())
        throw nvx::Exception(QStringLiteral("Es ist keine Datenbank geöffnet, die gesichert werden kann."));
    const QString database = dmMain->DatabaseName();
    // The proposal is the database's base name, a hyphen and today's date as yyyy-MM-dd with
    // ".fbk", in the data folder.
    const QString proposed = QDir(nvx::GetDataFolder())
                                 .filePath(QStringLiteral("%1-%2.fbk")
                                               .arg(baseNameOf(database),
                                                    QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    const QString file = nvx::DialogService::getSaveFileName(owner, QStringLiteral("Datensicherung speichern"),
                                                             proposed, kBackupFilter, QStringLiteral("fbk"));
    if (file.isEmpty())
        return false;
    // An exception from BackupDatabase leaves this function after the window is gone, so the
    // information below appears only when the backup returned.
    runWithProgress(
        owner, QStringLiteral("Datensicherung"),
        QStringLiteral("Die Datenbank \"%1\" wird in die Datei \"%2\" gesichert.")
            .arg(database, QDir::toNativeSeparators(file)),
        [&](const fb::ServiceOutput& output) { nvx::BackupDatabase(database, dmMain->Credentials(), file, output); });
    nvx::ShowInformation(
        QStringLiteral("Die Datenbank wurde in die Datei \"%1\" gesichert.").arg(QDir::toNativeSeparators(file)));
    return true;
}

bool RestoreInteractive(QWidget* owner)
{
    if (!dmMain)
        return false;
    const QString backup = nvx::DialogService::getOpenFileName(owner, QStringLiteral("Datensicherung zurückspielen"),
                                                               nvx::GetDataFolder(), kBackupFilter);
    if (backup.isEmpty())
        return false;
    // The proposed database takes the backup's base name with ".fdb", in the data folder.
    const QString proposed = QDir(nvx::GetDataFolder()).filePath(QFileInfo(backup).completeBaseName() + ".fdb");
    const QString path = nvx::DialogService::getSaveFileName(
        owner, QStringLiteral("Neue Datenbank für die Datensicherung"), proposed,
        QStringLiteral("Datenbanken (*.fdb *.gdb);;Alle Dateien (*)"), QStringLiteral("fdb"));
    if (path.isEmpty())
        return false;

    // A database on a server is restored on the same server.
    const QString old = dmMain->DatabaseName();
    const QString restored = serverPrefix(old) + path;
    runWithProgress(owner, QStringLiteral("Datensicherung zurückspielen"),
                    QStringLiteral("Die Datensicherung \"%1\" wird in die neue Datenbank \"%2\" zurückgespielt.")
                        .arg(QDir::toNativeSeparators(backup), restored),
                    [&](const fb::ServiceOutput& output) {
                        nvx::RestoreDatabase(backup, restored, dmMain->Credentials(), output);
                    });

    // The switch happens only after the restore returned; a restore that throws leaves the old
    // connection untouched.
    dmMain->OpenDatabase(restored);
    if (!dmMain->Connected()) {
        // The opening has said why; the program goes on with the database it had.
        dmMain->OpenDatabase(old);
        return false;
    }
    nvx::ShowInformation(QStringLiteral("Die Datensicherung wurde in die neue Datenbank \"%1\" zurückgespielt; "
                                        "Blattwerk arbeitet jetzt mit ihr.\rDie bisherige Datenbank \"%2\" bleibt "
                                        "unverändert erhalten.")
                             .arg(restored, old));
    return true;
}
