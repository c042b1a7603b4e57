#pragma once
// Database files of this computer (a connection string without a server):
// their absolute names, the temporary name a new database is built under
// before it is put in place, and the leftovers of a creation that was
// killed midway.
//
//   const QString name = AbsoluteDatabaseName("~/Formulare.fdb");  // "/home/anna/Formulare.fdb"
//   RemoveLeftoverTemporaryDatabases(name);
//   const QString build = NewTemporaryDatabaseName(name);         // "/home/anna/.Formulare.fdb.blattwerk-neu-x7Qa9k"
//   ... create and fill build ...
//   MoveDatabaseIntoPlace(build, name);

#include <QString>

namespace nvx {

// Whether a connection string names a file of this computer, opened by the
// embedded engine, rather than "server:path" on a database server.
bool IsLocalDatabaseName(const QString& name);

// A local database name as an absolute, clean path, so that it does not
// depend on the folder the program was started from: "~" and "~/..." are
// the home folder, a relative path lies in baseFolder (the data folder when
// baseFolder is empty). Server names and an empty name come back unchanged.
QString AbsoluteDatabaseName(const QString& name, const QString& baseFolder = {});

// A name that does not exist yet for building the database file
// databaseFile: hidden, in the same folder (so that the rename stays on
// one file system), "." + file name + ".blattwerk-neu-" + six letters or
// digits. No user names a file like that.
QString NewTemporaryDatabaseName(const QString& databaseFile);

// Whether fileName is one of the temporary names of databaseFile.
bool IsTemporaryDatabaseName(const QString& fileName, const QString& databaseFile);

// Removes what a creation of databaseFile that was killed midway left
// behind: files of the temporary pattern in its folder, regular files only,
// and only when no engine has them open (an engine keeps a lock on every
// database file it has open, so a creation running in another process right
// now is left alone). Returns how many were removed. Local names only.
int RemoveLeftoverTemporaryDatabases(const QString& databaseFile);

// Renames the finished temporary file to databaseFile, never replacing a
// file that exists there, and makes the rename durable. False when
// databaseFile exists (the temporary file is then left to the caller).
bool MoveDatabaseIntoPlace(const QString& temporaryFile, const QString& databaseFile);

} // namespace nvx
