/*
 * Checks the German number and date helpers: separators, date and time text, floats to text and
 * back, day-month-year parsing, the day-count date value and format pictures. The plain converters
 * throw EConvertError on bad input, while the Try forms give an empty or false result instead. No
 * setup is needed because formatSettings() is read directly and each case stands alone.
 */
#include "support/exception.h"
#include "support/formatsettings.h"
#include <cmath>
#include <gtest/gtest.h>

using namespace nvx;

TEST(FormatSettings, GermanSeparatorsAndFormats)
{
    const FormatSettings& fs = formatSettings();
    EXPECT_EQ(fs.DecimalSeparator, QChar(','));
    EXPECT_EQ(fs.ThousandSeparator, QChar('.'));
    EXPECT_EQ(fs.DateSeparator, QChar('.'));
    EXPECT_EQ(DateToStr(QDate(2009, 4, 3)), "03.04.2009");
    EXPECT_EQ(TimeToStr(QTime(7, 5, 9)), "07:05:09");
    EXPECT_EQ(DateTimeToStr(QDateTime(QDate(2009, 4, 3), QTime(0, 0))), "03.04.2009");
    EXPECT_EQ(DateTimeToStr(QDateTime(QDate(2009, 4, 3), QTime(13, 14, 15))), "03.04.2009 13:14:15");
}

// A comma and the shortest digits that give the value back. 1e15 and 1e-5 switch to exponent form
// with a capital E, while 0.0001 and the 15-digit 123456789012345 stay plain.
TEST(FormatSettings, FloatToStrUsesDecimalCommaAndShortestDigits)
{
    const struct {
        double v;
        const char* text;
    } cases[] = {
        {0, "0"},       {1.5, "1,5"},   {-2.25, "-2,25"},   {1234567.125, "1234567,125"},           {0.1, "0,1"},
        {1e15, "1E15"}, {1e-5, "1E-5"}, {0.0001, "0,0001"}, {123456789012345.0, "123456789012345"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStr(c.v), QString::fromUtf8(c.text)) << c.v;
}

// A dot counts only as a thousands separator before three digits: "1.234.567" is read, "1.5" and
// "12.34" are rejected. Spaces around the number are trimmed, but "1 000" is rejected, as are two
// commas and a lone comma.
TEST(FormatSettings, StrToFloatAcceptsGermanNumbersOnly)
{
    const struct {
        const char* text;
        std::optional<double> v;
    } cases[] = {
        {"1,5", 1.5},
        {" -2,25 ", -2.25},
        {"1.234,5", 1234.5},
        {"1.234.567", 1234567},
        {"12", 12},
        {",5", 0.5},
        {"3,", 3},
        {"1,5E3", 1500},
        {"+7", 7},
        {"1.5", std::nullopt},
        {"12.34", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"1,2,3", std::nullopt},
        {",", std::nullopt},
        {"1 000", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto v = TryStrToFloat(QString::fromUtf8(c.text));
        ASSERT_EQ(v.has_value(), c.v.has_value()) << c.text;
        if (v) {
            EXPECT_DOUBLE_EQ(*v, *c.v) << c.text;
        }
    }
    EXPECT_THROW(StrToFloat("x"), EConvertError);
}

TEST(FormatSettings, StrToDateReadsDayMonthYear)
{
    EXPECT_EQ(StrToDate("03.04.2009"), QDate(2009, 4, 3));
    EXPECT_EQ(StrToDate("3.4.2009"), QDate(2009, 4, 3));
    EXPECT_EQ(StrToDate("29.02.2024"), QDate(2024, 2, 29));
    EXPECT_FALSE(TryStrToDate("29.02.2023"));
    EXPECT_FALSE(TryStrToDate("2009-04-03"));
    EXPECT_FALSE(TryStrToDate("32.01.2000"));
    // two-digit years fall within 50 years of today
    const int thisYear = QDate::currentDate().year();
    // A two-digit year equal to the last two digits of the current year has to map to the current
    // year itself.
    EXPECT_EQ(StrToDate("01.01." + QString::number(thisYear % 100).rightJustified(2, '0')).year(), thisYear);
    EXPECT_THROW(StrToDate("morgen"), EConvertError);
}

// The value counts days from 30.12.1899 with the time of day as its fraction: 03.04.2009 is 39906,
// and noon adds 0.5.
TEST(FormatSettings, DateTimeValueCountsDaysFrom1899)
{
    EXPECT_EQ(ToDateTime(QDate(1899, 12, 30)), 0.0);
    EXPECT_EQ(ToDateTime(QDate(2009, 4, 3)), 39906.0);
    const QDateTime noon(QDate(2009, 4, 3), QTime(12, 0));
    EXPECT_DOUBLE_EQ(ToDateTime(noon), 39906.5);
    EXPECT_EQ(FromDateTime(39906.5), noon);
    EXPECT_EQ(FromDateTime(0), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    // before the epoch the fraction is still the time of day
    EXPECT_EQ(FromDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    EXPECT_DOUBLE_EQ(ToDateTime(FromDateTime(-1.25)), -1.25);
    // the first and last days that are dates; nothing beyond them
    EXPECT_EQ(FromDateTime(-693593).date(), QDate(1, 1, 1));
    EXPECT_EQ(DateOf(39906.99), QDate(2009, 4, 3));
    EXPECT_THROW(DateOf(1e300), EConvertError);
    EXPECT_EQ(FromDateTime(2958465.5), QDateTime(QDate(9999, 12, 31), QTime(12, 0)));
    // Values beyond the first and last dates, NaN and infinity all throw EConvertError instead of
    // giving a QDateTime.
    for (double bad : {1e300, -1e300, 3000000.0, -700000.0, std::nan(""), HUGE_VAL})
        EXPECT_THROW(FromDateTime(bad), EConvertError) << bad;
}

// "m" right after "h" means minutes, "/" prints the date separator, quoted text is copied as it
// stands, am/pm selects the 12-hour clock and a day with five d's is the short date.
TEST(FormatSettings, FormatDateTimePictures)
{
    const QDateTime dt(QDate(2009, 4, 3), QTime(14, 5, 9, 7)); // a Friday
    const struct {
        const char* picture;
        const char* text;
    } cases[] = {
        {"dd.mm.yyyy", "03.04.2009"},
        {"d.m.yy", "3.4.09"},
        {"ddd, dddd", "Fr, Freitag"},
        {"mmm mmmm", "Apr April"},
        {"hh:nn", "14:05"},
        {"h:mm", "14:05"}, // minutes right after the hour
        {"hh:mm:ss", "14:05:09"},
        {"mm/dd/yyyy", "04.03.2009"}, // "/" is the date separator
        {"h:nn am/pm", "2:05 pm"},
        {"h:nn AM/PM", "2:05 PM"},
        {"h a/p", "2 p"},
        {"'Heute ist' dddd", "Heute ist Freitag"},
        {"\"mm\" mm", "mm 04"},
        {"ddddd", "03.04.2009"},
        {"t", "14:05"},
        {"tt", "14:05:09"},
        {"z zzz", "7 007"},
        {"c", "03.04.2009 14:05:09"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.picture), dt), QString::fromUtf8(c.text)) << c.picture;
    EXPECT_EQ(FormatDateTime("mmmm", QDateTime(QDate(2020, 3, 1), QTime())), "März");
    // 00:30 with am/pm shows hour 12, not 0.
    EXPECT_EQ(FormatDateTime("h am/pm", QDateTime(QDate(2020, 3, 1), QTime(0, 30))), "12 am");
}
