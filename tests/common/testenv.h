#pragma once
#include "qtprint.h"
#include <QString>

// Every test process runs in a temporary HOME with XDG folders of its own,
// made by the test main before the application object exists.
namespace testenv {
// The temporary folder of this test process (HOME).
QString root();
// A new empty folder below root().
QString makeDir(const QString& name);
}
