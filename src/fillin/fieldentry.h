#pragma once
// How the print reads what the user typed into a field with a display
// format, and what the fill-in window tells the user about an entry that
// the format cannot take.
#include "model/formular.h"
#include "report/frxvalue.h"
#include <QString>
#include <optional>

namespace blw {

// A number as typed, the German way or not: with the decimal separator (a
// comma), dots may only group thousands in threes (1.234,5); without one,
// dots that group digits in threes are thousands (1.234 and 1.234.567), and
// a single other dot is the decimal point (12.5). A whole number of 32 bits
// gives an integer, anything else a decimal number. Nothing for a text that
// is no number, also for an empty one.
std::optional<TfrxValue> NumberAsTyped(const QString& text);

// What is wrong with an entry for a field, in German, saying what will be
// printed instead: a text that is no number in a field with a number
// format, or one that means a date (it has digits) but is no day of the
// calendar in a field with a date format. Nothing when the format takes the
// entry, for empty entries and for fields without a format.
std::optional<QString> EntryProblem(const TTextmark& mark, const QString& text);

} // namespace blw
