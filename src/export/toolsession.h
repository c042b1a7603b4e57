#pragma once
// What the windowless tools (blattwerk-export, blattwerk-import) share once
// they run: their faults with exit codes, answers to the program's questions
// on the error stream, and the connection to the database.

#include "exportargs.h"
#include "support/dialogservice.h"

#include <QString>
#include <QTextStream>

class TdmMain;

namespace blw {

// A failure with the exit code it ends the command with.
struct TCommandFault {
    TExportExitCode Code;
    QString Message;
    bool WithUsage = true; // for wrong arguments: the usage text follows
};

// The database options of a tool's call.
struct TToolConnection {
    QString Database; // --database; empty: the connection string of the user's settings
    QString User; // --user: the database user instead of the stored one
    QString PasswordFile; // --password-file
};

// Answers every question of the program without a window: its text goes
// to the error stream, the answer is No (Cancel where there is no No).
class TConsoleResponder : public nvx::DialogResponder {
public:
    explicit TConsoleResponder(QTextStream& err) : m_err(err), m_previous(nvx::DialogService::responder())
    {
        nvx::DialogService::setResponder(this);
    }
    ~TConsoleResponder() override { nvx::DialogService::setResponder(m_previous); }

    nvx::DialogAnswer respond(const nvx::DialogRequest& request) override;

private:
    QTextStream& m_err;
    nvx::DialogResponder* m_previous;
};

// Attaches the data module to the database of the call, or that of the
// user's settings (the program's default file when there are none), with
// the credentials for it. Throws TCommandFault: ecInput when the database
// cannot be found or opened, ecArguments for a password file at fault or
// for another server without --user and --password-file.
void AttachTool(TdmMain& dm, const TToolConnection& args);

} // namespace blw
