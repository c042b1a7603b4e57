#pragma once
#include "qtprint.h"
#include <QByteArray>
#include <QString>

// Every test process runs in a temporary HOME with XDG folders of its own,
// made by the test main before the application object exists.
namespace testenv {
// The temporary folder of this test process (HOME).
QString root();
// A new empty folder below root().
QString makeDir(const QString& name);

// Sets an environment variable for the scope, or without a value removes it;
// the old state comes back at the end.
class EnvOverride {
public:
    explicit EnvOverride(const char* name);
    EnvOverride(const char* name, const QString& value);
    ~EnvOverride();
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

private:
    const char* m_name;
    QByteArray m_old;
    bool m_had;
};
}
