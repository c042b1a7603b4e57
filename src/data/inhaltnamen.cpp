/*
 * Keeps the taken names of a form in lower case and finds the first free name of a series,
 * shortening the base so that base plus suffix stays within the stored name length;
 * DuplicateInhalt uses this to name its copy.
 */
#include "inhaltnamen.h"

#include "blwrecords.h"

namespace {

// Example: base "Antrag", suffix " (Kopie)" (8 characters), maxName 10 gives "An (Kopie)"; a
// suffix longer than maxName drops the whole base and the result exceeds maxName.
QString fitted(const QString& base, const QString& suffix, qsizetype maxName)
{
    return base.left(std::max<qsizetype>(0, maxName - suffix.size())) + suffix;
}

} // namespace

TInhaltNamen::TInhaltNamen() : m_maxName(TBLWBasis::NameLength(TBLWKind::Inhalt)) { }

TInhaltNamen::TInhaltNamen(int formularID) : TInhaltNamen()
{
    for (const QString& name : TBLWInhalt::NamesOfFormular(formularID))
        Add(name);
}

QString TInhaltNamen::Unique(const QString& base, const QString& firstSuffix, const QString& numberedSuffix) const
{
    QString name = fitted(base, firstSuffix, m_maxName);
    // Numbering starts at 2, so the series runs "X (Kopie)", "X (Kopie 2)", "X (Kopie 3)" until a
    // name is not in m_taken.
    for (int n = 2; Contains(name); ++n)
        name = fitted(base, numberedSuffix.arg(n), m_maxName);
    return name;
}

void TInhaltNamen::Add(const QString& name)
{
    m_taken.insert(name.toLower());
}

bool TInhaltNamen::Contains(const QString& name) const
{
    return m_taken.contains(name.toLower());
}

int DuplicateInhalt(int inhaltID)
{
    TBLWInhalt original;
    original.Load(inhaltID);
    TBLWInhalt copy;
    copy.SetFormularID(original.FormularID());
    copy.SetDaten(original.Daten());
    copy.SetBezeichnung(TInhaltNamen(original.FormularID())
                            .Unique(original.Bezeichnung(), QStringLiteral(" (Kopie)"), QStringLiteral(" (Kopie %1)")));
    copy.Save();
    return copy.ID;
}
