#pragma once
#include <QString>

namespace nvx {

// The file version as text: the major part, then minor, release and build
// as far as "parts" asks and no trailing zero parts (2.1.0.0 -> "2.1").
QString FormatFileVersion(int major, int minor, int release, int build, int parts);

// The distribution's name from an os-release file (PRETTY_NAME, else NAME
// and VERSION); empty when the file holds neither.
QString SystemNameFromOsRelease(const QString& path);

} // namespace nvx
