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

} // namespace testenv
