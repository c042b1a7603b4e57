#pragma once
#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

namespace nvx {

// The one place for the locale's format rules. The program runs with German
// settings; tests pin them. Date and time pictures use the classic notation
// ("dd.mm.yyyy", "hh:nn:ss"), which FormatDateTime understands.
struct FormatSettings {
    QChar DecimalSeparator = ',';
    QChar ThousandSeparator = '.';
    QChar DateSeparator = '.';
    QChar TimeSeparator = ':';
    QString ShortDateFormat = "dd.mm.yyyy";
    QString LongDateFormat = "dddd, d. mmmm yyyy";
    QString ShortTimeFormat = "hh:nn";
    QString LongTimeFormat = "hh:nn:ss";
    QString TimeAMString = "";
    QString TimePMString = "";
    QStringList ShortMonthNames; // 12 entries, January first
    QStringList LongMonthNames;
    QStringList ShortDayNames; // 7 entries, Sunday first
    QStringList LongDayNames;

    static FormatSettings German();
};

// The settings in force (German unless set otherwise).
const FormatSettings& formatSettings();
void setFormatSettings(const FormatSettings& fs);

// Today's date; tests may pin it (an empty optional follows the clock again).
QDate Today();
void SetFixedToday(std::optional<QDate> day);

// Days since 30 December 1899, the fraction being the time of day.
using TDateTime = double;
TDateTime ToDateTime(const QDateTime& dt);
TDateTime ToDateTime(const QDate& d);
// True for values from 1.1.0001 to 31.12.9999; anything else (or not a
// number) is no date.
bool IsValidDateTime(TDateTime value);
// The day of a value, without building a date-time (no time zone lookup).
// EConvertError outside 1.1.0001 to 31.12.9999 and for values that are not numbers.
QDate DateOf(TDateTime value);
// EConvertError outside 1.1.0001 to 31.12.9999 and for values that are not numbers.
QDateTime FromDateTime(TDateTime value);

// Numbers: the decimal separator of the settings, no thousands separators
// on output; on input thousands separators are accepted between digit groups.
QString FloatToStr(double value); // shortest text, up to 15 significant digits
QString IntToStr(qint64 value);
std::optional<double> TryStrToFloat(const QString& text);
double StrToFloat(const QString& text); // EConvertError: "'%s' ist kein gültiger Gleitkommawert"
std::optional<qint64> TryStrToInt(const QString& text);
qint64 StrToInt(const QString& text); // EConvertError: "'%s' ist kein gültiger Integerwert"

// Dates and times by the short date format and the long time format.
QString DateToStr(const QDate& d);
QString TimeToStr(const QTime& t);
QString DateTimeToStr(const QDateTime& dt); // date, blank, time; time left out at midnight
std::optional<QDate> TryStrToDate(const QString& text);
QDate StrToDate(const QString& text); // EConvertError: "'%s' ist kein gültiges Datum"
std::optional<QTime> TryStrToTime(const QString& text);

// The classic FormatDateTime picture: d dd ddd dddd ddddd m mm mmm mmmm
// (minutes right after h/hh), yy yyyy h hh n nn s ss z zzz am/pm a/p ampm,
// "c", "/" and ":" as the separators of the settings, '...' and "..."
// literals.
QString FormatDateTime(const QString& picture, const QDateTime& dt);

} // namespace nvx
