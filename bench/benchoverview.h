#pragma once
// Reads every row of an open overview query the way the tree does (type,
// identifier, name, creation time) and returns the row count; sum keeps the
// compiler from dropping the reads.
#include "data/fb/fb.h"
#include <cstdint>

inline long readOverviewRows(fb::Statement& q, std::int64_t& sum)
{
    const int typ = q.fieldIndex(QStringLiteral("TYP")), id = q.fieldIndex(QStringLiteral("ID")),
              bez = q.fieldIndex(QStringLiteral("BEZEICHNUNG")), erstellt = q.fieldIndex(QStringLiteral("ERSTELLT"));
    long rows = 0;
    for (; !q.eof(); q.next()) {
        const QString name = q.asString(bez);
        if (!q.isNull(erstellt))
            sum += static_cast<std::int64_t>(q.asTDateTime(erstellt));
        sum += q.asInt(typ) + q.asInt(id) + name.size();
        ++rows;
    }
    return rows;
}
