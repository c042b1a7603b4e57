#pragma once
// Why a database could not be opened or created, told apart by the codes
// the engine reports (not by its texts) and, for a file of this computer,
// by a look at the file and its folder; with the message for each reason.
//
//   catch (const fb::EFbClientError& e) {
//       switch (ClassifyOpenError(e, name)) {
//       case TDatabaseProblem::Missing: ...ask whether to create it...
//       case TDatabaseProblem::Other:   ...the general connection message...
//       default: ShowErrorDetails(DatabaseProblemText(problem, name), details);
//       }
//   }
//
// A new reason is one more value of the enumeration, its test in
// ClassifyOpenError and its text in DatabaseProblemText.

#include "data/fb/fb.h"

#include <QString>

namespace nvx {

enum class TDatabaseProblem {
    Other, // none of the reasons below (server not reachable, login refused, ...)
    Missing, // the file is not there and can be created: its folder takes new files
    MissingFolder, // the file is not there, and neither is its folder
    FolderReadOnly, // the file is not there, and its folder takes no new files of this user
    Held, // another program holds the file for itself alone
    OtherUser, // another user's program has the file open (embedded files are not shared)
    NoAccess, // this user may not read and write the file, or not reach its folder
    NotADatabase, // the file is there but is no database, or a damaged one
};

// The reason of a failed open of databaseName (a connection string; the
// file checks apply to local names only, a server's files are judged by its
// codes alone: a file it cannot open counts as Missing, as a server does not
// send the system's error number).
TDatabaseProblem ClassifyOpenError(const fb::EFbClientError& e, const QString& databaseName);

// The reason a new local database file cannot be made in its folder
// (MissingFolder, FolderReadOnly), or Other when the folder takes new files
// or the name is a server's.
TDatabaseProblem CreationObstacle(const QString& databaseName);

// The message for a reason, naming the database; every reason but Other and
// Missing (which the caller turns into its own question) has one of its own.
QString DatabaseProblemText(TDatabaseProblem problem, const QString& databaseName);

// The details of a database error as the error box with details shows
// them: "SQL-Fehlernummer: %d\rDB-Fehlernummer: %d\r\r%s" (SQL code, engine
// error code, the client's message).
QString DatabaseErrorDetails(const fb::EFbClientError& e);

// The same reason as an addition to the message that a creation failed
// ("\r" + the reason), empty where there is nothing to add.
QString CreationProblemText(TDatabaseProblem problem, const QString& databaseName);

} // namespace nvx
