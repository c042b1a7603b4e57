#pragma once
#include "support/formatsettings.h"
#include <QDateTime>
#include <QString>
#include <optional>
#include <variant>

namespace blw {

// A value of the report engine: what the value callback answers, what an
// expression yields and what a display format prints.
class TfrxValue {
public:
    enum Type { vtNull, vtInteger, vtFloat, vtDateTime, vtString, vtBoolean };

    TfrxValue() = default;
    TfrxValue(int v) : m_v(qint64(v)) { }
    TfrxValue(qint64 v) : m_v(v) { }
    TfrxValue(double v) : m_v(v) { }
    TfrxValue(bool v) : m_v(v) { }
    TfrxValue(const QString& v) : m_v(v) { }
    TfrxValue(const char* v) : m_v(QString::fromUtf8(v)) { }

    static TfrxValue Null() { return {}; }
    static TfrxValue FromDateTime(nvx::TDateTime v);
    static TfrxValue FromDateTime(const QDateTime& v) { return FromDateTime(nvx::ToDateTime(v)); }
    static TfrxValue FromDate(const QDate& v) { return FromDateTime(nvx::ToDateTime(v)); }

    Type type() const;
    bool isNull() const { return type() == vtNull; }
    bool isString() const { return type() == vtString; }
    // Integer, float or date-time.
    bool isNumeric() const;

    // The text of the value as printed without a format: integers in
    // decimal, floats by FloatToStr, a date-time by its date, followed by
    // its time unless that is midnight (a time alone when the date part is
    // zero), booleans as True/False, null as nothing.
    QString toString() const;

    // The value as a number: numbers as they are, a date-time as days since
    // 30.12.1899, a string that reads as a number by the format settings,
    // booleans as 0/-1 as in Pascal. Empty for anything else.
    std::optional<double> toNumber() const;
    // As toNumber, keeping integers (also integer texts) as integers.
    std::optional<TfrxValue> toNumeric() const;
    // The value as a date-time: a date-time, a number, or a string that
    // reads as a date (optionally followed by a time) or as a time.
    std::optional<nvx::TDateTime> toDateTime() const;

    qint64 asInteger() const { return std::get<qint64>(m_v); }
    double asFloat() const { return std::get<double>(m_v); }
    nvx::TDateTime asDateTime() const { return std::get<DateTime>(m_v).value; }
    const QString& asString() const { return std::get<QString>(m_v); }
    bool asBoolean() const { return std::get<bool>(m_v); }

    // Same type and same contents.
    bool operator==(const TfrxValue& other) const { return m_v == other.m_v; }

private:
    struct DateTime {
        nvx::TDateTime value;
        bool operator==(const DateTime&) const = default;
    };
    std::variant<std::monostate, qint64, double, DateTime, QString, bool> m_v;
};

// Reads a text as a date with an optional time ("3.4.2009", "03.04.2009 12:30")
// or as a time alone ("12:30"), by the format settings.
std::optional<nvx::TDateTime> StrToDateTimeValue(const QString& text);

} // namespace blw
