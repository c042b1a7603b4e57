#pragma once
// A user whose database lies on the private test server: the settings the
// program reads, the credentials, and the connection of another user to the
// same database.

#include "data/nvxibdb.h"
#include "fbtestserver.h"
#include "support/settingsstore.h"

namespace fbtest {

// The settings of a user whose database lies on the test server.
inline void storeServerSettings(const TestServer& srv, const QString& database)
{
    nvx::TBlattwerkSettings s;
    s.Database = database;
    s.DatabaseUser = srv.user;
    s.DatabasePassword = srv.password;
    nvx::WriteSettings(s);
}

inline nvx::TDBCredentials credentialsOf(const TestServer& srv)
{
    nvx::TDBCredentials c;
    c.UserName = srv.user;
    c.Password = srv.password;
    return c;
}

// Another user's connection to database, as the command line makes it:
// dialect 1, no schema update.
inline void openAsAnotherUser(nvx::TNVXIbDb& other, const TestServer& srv, const QString& database)
{
    other.SetSQLDialect(1);
    other.SetDatabaseName(database);
    other.SetUpdateOnConnect(false);
    nvx::OpenWithCredentials(other, credentialsOf(srv));
}

} // namespace fbtest
