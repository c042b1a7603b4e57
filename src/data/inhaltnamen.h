#pragma once
// Names of the filled copies of one form: a copy's name is unique within its
// form, so new copies (a duplicate, the rows of a CSV file) take the first
// free name of a series.

#include <QSet>
#include <QString>

class TInhaltNamen {
public:
    // No name taken.
    TInhaltNamen();
    // The names of the stored copies of the form.
    explicit TInhaltNamen(int formularID);

    // The first free name of the series: base + firstSuffix, then
    // base + numberedSuffix with %1 = 2, 3, ...; the base is shortened so
    // that every name fits into a stored name (as long as the schema allows). Names
    // are compared without regard to case.
    QString Unique(const QString& base, const QString& firstSuffix = {},
                   const QString& numberedSuffix = QStringLiteral(" (%1)")) const;
    // Counts name as taken.
    void Add(const QString& name);
    bool Contains(const QString& name) const;

private:
    QSet<QString> m_taken; // folded to lower case
    qsizetype m_maxName; // the most characters of a stored name
};

// Stores a new copy of the stored copy inhaltID: the same form and values,
// named "<name> (Kopie)" made unique within the form. Returns its identifier.
int DuplicateInhalt(int inhaltID);
