#pragma once
// Backup and restore of a Blattwerk database inside the program, through
// the service manager of the engine that holds the database (the work of
// gbak, done by the engine itself). While the program runs, the shared
// embedded engine keeps the file; the system's gbak cannot reach it then.
//
//   nvx::BackupDatabase(dmMain->DatabaseName(), dmMain->Credentials(), "/home/a/Sicherung.fbk", showLine);
//   nvx::RestoreDatabase("/home/a/Sicherung.fbk", "/home/a/Neu.fdb", dmMain->Credentials(), showLine);
//
// For a database on a server ("server:path") both files are paths on the
// server's machine, written and read by the server.

#include "data/fb/fb.h"
#include "data/nvxibdb.h"

#include <QString>

namespace nvx {

// Backs up the database of a connection string into backupFile. A local
// backup is written under a temporary name beside backupFile and put in
// its place only when complete, so a failed backup leaves an earlier file
// of that name as it was. Failures: Exception with a German message.
void BackupDatabase(const QString& databaseName, const TDBCredentials& credentials, const QString& backupFile,
                    const fb::ServiceOutput& output);

// Restores backupFile into newDatabaseName ("server:path" for a server),
// which must not exist yet: an existing database is never replaced. A
// failed restore leaves no file behind. Failures: Exception with a German message.
void RestoreDatabase(const QString& backupFile, const QString& newDatabaseName, const TDBCredentials& credentials,
                     const fb::ServiceOutput& output);

} // namespace nvx
