/*
 * Keeps one process-wide FormatSettings, German until setFormatSettings replaces it, and every
 * conversion here reads it at the moment of the call through current(). Date-times travel as
 * TDateTime doubles counted in days from kEpoch and are converted to and from Qt dates and times.
 * Numbers and dates are parsed by the separators and date order of the settings; the Try forms
 * return an empty optional, and the plain forms throw EConvertError. Text output goes through
 * DateTimeFormatter, which walks a picture string and may recurse into the settings' own pictures.
 * Today() can be pinned, and both the default year and the two-digit-year window follow it.
 */
#include "formatsettings.h"
#include "exception.h"
#include <QRegularExpression>
#include <cmath>

namespace nvx {

namespace {

// A function-local static, so the German defaults are built on first use. setFormatSettings
// overwrites this same object, so references already handed out by formatSettings() see the new
// values.
FormatSettings& current()
{
    static FormatSettings fs = FormatSettings::German();
    return fs;
}

// Day zero of TDateTime: ToDateTime(1.1.1900) gives 2.0 and ToDateTime(29.12.1899) gives -1.0.
const QDate kEpoch(1899, 12, 30);

} // namespace

FormatSettings FormatSettings::German()
{
    FormatSettings fs;
    fs.ShortMonthNames = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
    fs.LongMonthNames = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                         "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
    fs.ShortDayNames = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
    fs.LongDayNames = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
    return fs;
}

const FormatSettings& formatSettings()
{
    return current();
}

void setFormatSettings(const FormatSettings& fs)
{
    current() = fs;
}

TDateTime ToDateTime(const QDate& d)
{
    return double(kEpoch.daysTo(d));
}

TDateTime ToDateTime(const QDateTime& dt)
{
    const double days = ToDateTime(dt.date());
    // Example: 2.1.1900 18:00 gives days 3 and frac 0.75, so 3.75; on 29.12.1899 at 18:00 days is
    // -1 and the result is -1.75, the sign covering the whole value.
    const double frac = dt.time().msecsSinceStartOfDay() / 86400000.0;
    // Before the epoch the fraction still counts forward within the day.
    return days >= 0 ? days + frac : days - frac;
}

bool IsValidDateTime(TDateTime value)
{
    // Both bounds are exclusive; isfinite turns away NaN and the infinities before the
    // comparisons.
    return std::isfinite(value) && value > -693594.0 && value < 2958466.0;
}

namespace {

void checkDateTime(TDateTime value)
{
    if (!IsValidDateTime(value))
        throw EConvertError(QStringLiteral("%1 ist kein gültiger Datums- und Zeitwert").arg(FloatToStr(value)));
}

} // namespace

QDate DateOf(TDateTime value)
{
    checkDateTime(value);
    // trunc rounds toward zero, which fits the negative encoding: -1.75 gives day -1, which is
    // 29.12.1899, not day -2.
    return kEpoch.addDays(qint64(std::trunc(value)));
}

QDateTime FromDateTime(TDateTime value)
{
    checkDateTime(value);
    const double whole = std::trunc(value);
    // fabs because the fraction of a negative value is a forward time of day too: -1.75 gives
    // 0.75, which is 18:00.
    const double frac = std::fabs(value - whole);
    qint64 ms = qint64(std::llround(frac * 86400000.0));
    qint64 day = qint64(whole);
    // Rounding can reach a whole day: 2.9999999999 rounds to 86400000 ms. That is carried into the
    // next day away from zero (3.0 at midnight, or day -3 for -2.9999999999), so
    // fromMSecsSinceStartOfDay gets a value below 86400000.
    if (ms >= 86400000) {
        ms -= 86400000;
        day += value >= 0 ? 1 : -1;
    }
    return QDateTime(kEpoch.addDays(day), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QString FloatToStr(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Up to 15 significant digits with trailing zeros dropped, so 0.1 stays "0.1"; 'g' switches to
    // exponent form for very large or very small magnitudes.
    QString s = QString::number(value, 'g', 15);
    const int e = s.indexOf('e');
    if (e >= 0) {
        // 1e+15 -> 1E15, 1e-05 -> 1E-5
        QString mant = s.left(e);
        QString exp = s.mid(e + 1);
        bool neg = exp.startsWith('-');
        exp.remove(0, (exp.startsWith('-') || exp.startsWith('+')) ? 1 : 0);
        while (exp.size() > 1 && exp.startsWith('0'))
            exp.remove(0, 1);
        s = mant + 'E' + (neg ? "-" : "") + exp;
    }
    // Replaced last, so the mantissa of an exponent form gets the separator of the settings too:
    // 1.5e+20 becomes "1,5E20".
    s.replace('.', current().DecimalSeparator);
    return s;
}

QString IntToStr(qint64 value)
{
    return QString::number(value);
}

std::optional<double> TryStrToFloat(const QString& text)
{
    const FormatSettings& fs = current();
    QString s = text.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    // Escaped because the German separators include '.', which would otherwise match any character
    // in the pattern.
    const QString dec = QRegularExpression::escape(QString(fs.DecimalSeparator));
    const QString th = QRegularExpression::escape(QString(fs.ThousandSeparator));
    // digits, or digit groups of three with thousands separators
    static thread_local QString lastPattern;
    static thread_local QRegularExpression re;
    const QString pattern =
        QStringLiteral("^([+-]?)(\\d+|\\d{1,3}(?:%1\\d{3})+)?(?:%2(\\d*))?(?:[eE]([+-]?\\d+))?$").arg(th, dec);
    if (pattern != lastPattern) {
        re = QRegularExpression(pattern);
        lastPattern = pattern;
    }
    const auto m = re.match(s);
    if (!m.hasMatch())
        return std::nullopt;
    QString intPart = m.captured(2);
    const QString fracPart = m.captured(3);
    // Both parts empty covers "+", "," and ",e3". A lone fraction such as ",5" is accepted as 0.5,
    // and "5," with an empty fraction gives 5.
    if (intPart.isEmpty() && fracPart.isEmpty())
        return std::nullopt;
    intPart.remove(fs.ThousandSeparator);
    QString c = m.captured(1) + (intPart.isEmpty() ? "0" : intPart);
    if (!fracPart.isEmpty())
        c += '.' + fracPart;
    if (m.capturedLength(4))
        c += 'e' + m.captured(4);
    bool ok = false;
    const double v = c.toDouble(&ok);
    // Overflow such as "1e999" gives infinity, which is reported as no number instead of being
    // returned.
    if (!ok || std::isinf(v))
        return std::nullopt;
    return v;
}

double StrToFloat(const QString& text)
{
    if (auto v = TryStrToFloat(text))
        return *v;
    throw EConvertError(QStringLiteral("'%1' ist kein gültiger Gleitkommawert").arg(text));
}

std::optional<qint64> TryStrToInt(const QString& text)
{
    bool ok = false;
    const QString s = text.trimmed();
    // A leading '$' means hexadecimal: "$FF" gives 255. toLongLong fails on empty text, on stray
    // characters and on values outside qint64, and each of these gives an empty optional.
    qint64 v = s.startsWith('$') ? s.mid(1).toLongLong(&ok, 16) : s.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

qint64 StrToInt(const QString& text)
{
    if (auto v = TryStrToInt(text))
        return *v;
    throw EConvertError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(text));
}

namespace {
std::optional<QDate> g_fixedToday;
}

QDate Today()
{
    // A pinned day wins; otherwise the local date of the system clock is read on each call.
    return g_fixedToday.value_or(QDate::currentDate());
}

void SetFixedToday(std::optional<QDate> day)
{
    g_fixedToday = day;
}

QString DateToStr(const QDate& d)
{
    // The time is midnight, so any time tokens in the short date picture print zeros.
    return FormatDateTime(current().ShortDateFormat, QDateTime(d, QTime(0, 0)));
}

QString TimeToStr(const QTime& t)
{
    // kEpoch only carries the time; date tokens in the long time picture would print that day.
    return FormatDateTime(current().LongTimeFormat, QDateTime(kEpoch, t));
}

QString DateTimeToStr(const QDateTime& dt)
{
    // "c" prints the short date and adds the long time only when the time is not exactly midnight.
    return FormatDateTime(QStringLiteral("c"), dt);
}

std::optional<QDate> TryStrToDate(const QString& text)
{
    const FormatSettings& fs = current();
    // Blanks around each part are allowed. Two parts leave the year out, so it is taken from
    // Today().
    const QStringList parts = text.trimmed().split(fs.DateSeparator);
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    int nums[3] = {0, 0, Today().year()};
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        const QString p = parts[i].trimmed();
        // At most four characters per part, so long digit runs are rejected before toInt; a
        // negative sign is rejected below.
        if (p.isEmpty() || p.size() > 4)
            return std::nullopt;
        nums[i] = p.toInt(&ok);
        if (!ok || nums[i] < 0)
            return std::nullopt;
        // A third part of one or two digits is windowed around this year. When the current year
        // ends in 30, "85" lands in the previous century because it lies more than 50 years ahead,
        // while "79" stays in this century.
        if (i == 2 && p.size() <= 2) {
            // two-digit years: within 50 years of this year
            const int thisYear = Today().year();
            int y = thisYear - thisYear % 100 + nums[i];
            if (y > thisYear + 50)
                y -= 100;
            else if (y <= thisYear - 50)
                y += 100;
            nums[i] = y;
        }
    }
    // the short date format says the order of day, month and year
    const QString f = fs.ShortDateFormat.toLower();
    int d = nums[0], m = nums[1], y = nums[2];
    const int pd = f.indexOf('d'), pm = f.indexOf('m'), py = f.indexOf('y');
    if (parts.size() == 3 && py < pm && pm < pd) {
        y = nums[0];
        m = nums[1];
        d = nums[2];
    } else if (pm < pd) {
        m = nums[0];
        d = nums[1];
    }
    // QDate rejects impossible combinations such as 31.02., so those give an empty optional
    // instead of rolling over into the next month.
    const QDate date(y, m, d);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QDate StrToDate(const QString& text)
{
    if (auto d = TryStrToDate(text))
        return *d;
    throw EConvertError(QStringLiteral("'%1' ist kein gültiges Datum").arg(text));
}

std::optional<QTime> TryStrToTime(const QString& text)
{
    // Hours and minutes are required and seconds are optional, 0 when left out: "8:5" gives
    // 08:05:00.
    const QStringList parts = text.trimmed().split(current().TimeSeparator);
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    int v[3] = {0, 0, 0};
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    // QTime validity rejects 24:00, 12:60 and negative parts.
    const QTime t(v[0], v[1], v[2]);
    if (!t.isValid())
        return std::nullopt;
    return t;
}

namespace {

// Collects the text of one FormatDateTime call in out. It holds references to the settings and to
// the date-time, so it must not outlive the call that created it.
class DateTimeFormatter {
public:
    DateTimeFormatter(const FormatSettings& fs, const QDateTime& dt) : fs(fs), dt(dt) { }

    void append(const QString& picture, int depth = 0)
    {
        // Nesting through ddddd, dddddd, t, tt and c expands the settings' own pictures. A picture
        // that refers to itself stops after two levels and adds nothing further, instead of
        // recursing without end.
        if (depth > 2)
            return;
        QChar lastToken = ' ';
        const int n = picture.size();
        int i = 0;
        while (i < n) {
            const QChar starter = picture[i];
            QChar token = starter.toUpper();
            if (token.isLetter() && token.unicode() < 128) {
                // lastToken is the previous ASCII letter token, so 'm' after 'h' means minutes
                // even across ':' or a quoted literal: "hh:mm" prints minutes and "dd.mm" prints
                // the month.
                if (token == 'M' && lastToken == 'H')
                    token = 'N';
                lastToken = token;
            }
            // run counts repeats case-insensitively, so "Dd" is one two-letter day token.
            const int count = run(picture, i, starter);
            const QDate d = dt.date();
            const QTime t = dt.time();
            switch (token.unicode()) {
            case 'Y':
                i += count;
                // yy gives the last two digits of the year; any longer run pads the full year to
                // four digits.
                out += count <= 2 ? pad(d.year() % 100, 2) : pad(d.year(), 4);
                break;
            case 'M':
                i += count;
                if (count <= 2)
                    out += pad(d.month(), count);
                else if (count == 3)
                    out += fs.ShortMonthNames.value(d.month() - 1);
                else
                    out += fs.LongMonthNames.value(d.month() - 1);
                break;
            case 'D':
                i += count;
                // For names, dayOfWeek runs from 1 for Monday to 7 for Sunday, and % 7 maps Sunday
                // to index 0 of the Sunday-first lists.
                if (count <= 2)
                    out += pad(d.day(), count);
                else if (count == 3)
                    out += fs.ShortDayNames.value(d.dayOfWeek() % 7);
                else if (count == 4)
                    out += fs.LongDayNames.value(d.dayOfWeek() % 7);
                else if (count == 5)
                    append(fs.ShortDateFormat, depth + 1);
                else
                    append(fs.LongDateFormat, depth + 1);
                break;
            case 'H': {
                i += count;
                int h = t.hour();
                // A twelve-hour clock applies when an am/pm marker follows anywhere later in the
                // picture; both 0 and 12 print as 12.
                if (hasAmPm(picture, i)) {
                    h %= 12;
                    if (h == 0)
                        h = 12;
                }
                // A single h pads to width 1, which means no padding; runs longer than two still
                // give two digits.
                out += pad(h, qMin(count, 2));
                break;
            }
            case 'N':
                i += count;
                out += pad(t.minute(), qMin(count, 2));
                break;
            case 'S':
                i += count;
                out += pad(t.second(), qMin(count, 2));
                break;
            case 'Z':
                i += count;
                // z prints the milliseconds unpadded; zz and longer always print three digits.
                out += count == 1 ? QString::number(t.msec()) : pad(t.msec(), 3);
                break;
            case 'T':
                i += count;
                append(count == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, depth + 1);
                break;
            case 'C':
                i += count;
                append(fs.ShortDateFormat, depth + 1);
                if (t.msecsSinceStartOfDay() != 0) {
                    out += ' ';
                    append(fs.LongTimeFormat, depth + 1);
                }
                break;
            case 'A':
                // The marker consumes its own length instead of the run, so "am/pm" is skipped as
                // one unit.
                i += appendAmPm(picture, i, t.hour() >= 12);
                break;
            case '/':
                ++i;
                out += fs.DateSeparator;
                break;
            case ':':
                ++i;
                out += fs.TimeSeparator;
                break;
            case '\'':
            case '"': {
                // Text between matching quotes is copied as it stands; an unclosed quote takes the
                // rest of the picture.
                const int end = picture.indexOf(starter, i + 1);
                const int stop = end < 0 ? n : end;
                out += picture.mid(i + 1, stop - i - 1);
                i = end < 0 ? n : end + 1;
                break;
            }
            default:
                // Any other character, including letters with no meaning here, is copied one at a
                // time in its own case.
                out += starter;
                ++i;
                break;
            }
        }
    }

    QString out;

private:
    static int run(const QString& s, int i, QChar c)
    {
        int k = i;
        while (k < s.size() && s[k].toUpper() == c.toUpper())
            ++k;
        return k - i;
    }

    static QString pad(int v, int width) { return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0')); }

    static bool hasAmPm(const QString& picture, int from)
    {
        const QString rest = picture.mid(from).toLower();
        // Searched from the hour token onward, so a marker placed before the hours has no effect
        // on them.
        return rest.contains("am/pm") || rest.contains("a/p") || rest.contains("ampm");
    }

    int appendAmPm(const QString& picture, int i, bool pm)
    {
        const QString rest = picture.mid(i);
        if (rest.startsWith("am/pm", Qt::CaseInsensitive)) {
            // The spelling of the marker itself is output: "AM/PM" at 14:00 gives "PM", and "a/p"
            // gives "p".
            QString s = pm ? rest.mid(3, 2) : rest.left(2);
            out += s;
            return 5;
        }
        if (rest.startsWith("a/p", Qt::CaseInsensitive)) {
            out += pm ? rest[2] : rest[0];
            return 3;
        }
        if (rest.startsWith("ampm", Qt::CaseInsensitive)) {
            // ampm uses the strings of the settings, which are empty in the German settings, so it
            // prints nothing there.
            out += pm ? fs.TimePMString : fs.TimeAMString;
            return 4;
        }
        // A lone 'a' is copied as a literal.
        out += rest[0];
        return 1;
    }

    const FormatSettings& fs;
    const QDateTime& dt;
};

} // namespace

QString FormatDateTime(const QString& picture, const QDateTime& dt)
{
    DateTimeFormatter f(current(), dt);
    f.append(picture.isEmpty() ? QStringLiteral("c") : picture);
    return f.out;
}

} // namespace nvx
