#pragma once
// Tests of files, locks and the engine run as an ordinary user: when the
// tests run as root, the checks go to a child process as uid/gid 65534
// (setpriv); otherwise they run as the user the tests run as.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace testenv {

bool RunningAsRoot();

// Runs the current test again, alone, in a child of this test executable as
// the unprivileged user, and fails the test when the child fails. Returns
// true when it did so (the caller then returns: the child made the checks);
// false when the tests do not run as root, so the caller makes the checks
// itself.
//
//   TEST(X, Y) {
//       if (testenv::RerunUnprivileged()) return;
//       ...checks as an ordinary user...
//   }
bool RerunUnprivileged();

// A program and its arguments as the unprivileged user: setpriv in front
// when the tests run as root. Element 0 is the program to start.
QStringList UnprivilegedCommand(const QString& program, const QStringList& arguments = {});

// A new empty folder that the unprivileged user owns (mode 0700), with
// the folders a program's home needs (config, data, runtime, lock).
QString MakeUnprivilegedHome(const QString& name);

// The environment of a program started in such a home: HOME and the XDG
// folders there, its own engine lock folder, no engine root of this test
// process (the program makes its own).
QProcessEnvironment UnprivilegedEnvironment(const QString& home);

} // namespace testenv
