#include "testenv.h"
#include <QDir>

namespace testenv {

QString root()
{
    return QDir::homePath();
}

QString makeDir(const QString& name)
{
    QDir d(root());
    d.mkpath(name);
    return d.filePath(name);
}

EnvOverride::EnvOverride(const char* name) : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
{
    qunsetenv(name);
}

EnvOverride::EnvOverride(const char* name, const QString& value) : EnvOverride(name)
{
    qputenv(name, value.toLocal8Bit());
}

EnvOverride::~EnvOverride()
{
    if (m_had)
        qputenv(m_name, m_old);
    else
        qunsetenv(m_name);
}

} // namespace testenv
