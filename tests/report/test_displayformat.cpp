// Display formats: number pictures, printf-style templates and date/time
// pictures on German format settings.
#include "report/formatfloat.h"
#include "report/frxdisplayformat.h"
#include <cmath>
#include <gtest/gtest.h>

using namespace blw;

namespace {

// One row of a table: the format kind and its text, whether a zero value prints as nothing, the
// value to format and the exact German text expected.
struct FormatCase {
    TfrxFormatKind kind;
    const char* format;
    bool hideZeros;
    TfrxValue value;
    const char* expected;
};

// GoogleTest finds this overload by argument lookup, so a failing row prints its kind, format and
// value instead of raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << "kind " << c.kind << " \"" << c.format << "\" of " << c.value.toString().toStdString();
}

// Builds a date-time value; hour, minute and second default to midnight, so date-only cases need
// just three numbers.
TfrxValue Date(int y, int m, int d, int h = 0, int n = 0, int s = 0)
{
    return TfrxValue::FromDateTime(QDateTime(QDate(y, m, d), QTime(h, n, s)));
}

// Checks every row and carries on after a mismatch, so one run reports all failing rows.
void ExpectPrinted(const std::vector<FormatCase>& cases)
{
    for (const FormatCase& c : cases)
        EXPECT_EQ(FormatDisplayValue({c.kind, QString::fromUtf8(c.format)}, c.hideZeros, c.value),
                  QString::fromUtf8(c.expected))
            << ::testing::PrintToString(c);
}

} // namespace

TEST(DisplayFormat, Numeric)
{
    // Worked examples: 999.5 under "#,##0" rounds up to 1000 and gains a separator; "%d" of 41.6
    // rounds to 42; "%d von %d" has two placeholders for one value and prints the value as plain
    // text; with sections split by ";", the second formats negatives without their own sign, the
    // third formats zero, and 0.001 counts as zero once rounded to two places.
    ExpectPrinted(
        {FormatCase{fkNumeric, "#,##0.00", true, 1234.5, "1.234,50"},
         FormatCase{fkNumeric, "#,##0.00", true, qint64(1234), "1.234,00"},
         FormatCase{fkNumeric, "#,##0.00", true, "1.234,5", "1.234,50"}, // a text that reads as a number
         FormatCase{fkNumeric, "#,##0.00", true, 0.0, ""}, FormatCase{fkNumeric, "#,##0.00", true, qint64(0), ""},
         FormatCase{fkNumeric, "#,##0.00", true, "0", ""}, FormatCase{fkNumeric, "#,##0.00", false, qint64(0), "0,00"},
         FormatCase{fkNumeric, "#,##0.00", true, "abc", "abc"}, // no number: its plain text
         FormatCase{fkNumeric, "#,##0.00", true, -1234.5, "-1.234,50"},
         FormatCase{fkNumeric, "#,##0", true, qint64(1234567), "1.234.567"},
         FormatCase{fkNumeric, "#,##0", true, 999.5, "1.000"}, FormatCase{fkNumeric, "#.##", true, 0.5, ",5"},
         FormatCase{fkNumeric, "0.##", true, 2.0, "2"}, FormatCase{fkNumeric, "000", true, qint64(7), "007"},
         FormatCase{fkNumeric, "#,##0.00 €", true, 1234.5, "1.234,50 €"},
         FormatCase{fkNumeric, "'Nr. '#", true, qint64(12), "Nr. 12"},
         FormatCase{fkNumeric, "0.0", true, 0.25, "0,3"}, // half away from zero
         FormatCase{fkNumeric, "0.00", true, 2.675, "2,68"}, // on the digits as entered
         FormatCase{fkNumeric, "0.00E+00", true, 1234.5, "1,23E+03"},
         FormatCase{fkNumeric, "#,##0.00;(#,##0.00)", true, -1234.5, "(1.234,50)"},
         FormatCase{fkNumeric, "#,##0.00;(#,##0.00)", true, 1234.5, "1.234,50"},
         FormatCase{fkNumeric, "#,##0.00;-#,##0.00;'null'", false, 0.0, "null"},
         FormatCase{fkNumeric, "0.00;;'nichts'", false, 0.001, "nichts"}, // rounds to zero
         FormatCase{fkNumeric, "0.00;;'nichts'", false, -5.0, "-5,00"}, // empty section: first one
         // printf-style templates
         FormatCase{fkNumeric, "%d", true, qint64(42), "42"}, FormatCase{fkNumeric, "%d", true, 41.6, "42"},
         FormatCase{fkNumeric, "%5d", true, qint64(42), "   42"},
         FormatCase{fkNumeric, "%-5d|", true, qint64(42), "42   |"},
         FormatCase{fkNumeric, "%.3d", true, qint64(7), "007"}, FormatCase{fkNumeric, "%2.1f", true, 3.14159, "3,1"},
         FormatCase{fkNumeric, "%2.1f", true, qint64(12), "12,0"},
         FormatCase{fkNumeric, "%2.1f", true, -0.04, "0,0"}, // no negative zero
         FormatCase{fkNumeric, "%n", true, 1234.5, "1.234,50"}, FormatCase{fkNumeric, "%m", true, 1234.5, "1.234,50 €"},
         FormatCase{fkNumeric, "%e", true, 1234.5, "1,23450000000000E+003"},
         // general: scientific once the exponent is below -4, as FloatToStr
         FormatCase{fkNumeric, "%g", true, 1234.5, "1234,5"}, FormatCase{fkNumeric, "%g", true, 0.0001234, "0,0001234"},
         FormatCase{fkNumeric, "%g", true, 0.00001234, "1,234E-05"},
         FormatCase{fkNumeric, "%g", true, -0.000001, "-1E-06"},
         FormatCase{fkNumeric, "Summe: %.2f", true, 1234.5, "Summe: 1234,50"}, // "u" of the word is no placeholder
         FormatCase{fkNumeric, "%d von %d", true, qint64(1), "1"}, // cannot take it: plain text
         FormatCase{fkNumeric, "100%%", true, qint64(5), "100%"},
         // a picture with "0" but without "#" is still a picture
         FormatCase{fkNumeric, "0.00", true, 3.14159, "3,14"}});
}

TEST(DisplayFormat, DateTime)
{
    // A "/" in a picture prints the date separator, here "."; "mm" right after an hour means
    // minutes; "am/pm" gives a twelve-hour clock, so 14:05 prints as 02:05 pm; text that is no
    // date, including a 31 February, is printed unchanged; whole numbers are read as days, with
    // 2958465 and -693593 the last and first accepted, so 3000000, -700000, 1e300 and NaN print as
    // plain numbers.
    ExpectPrinted({FormatCase{fkDateTime, "dd.mm.yyyy", false, Date(2009, 4, 3), "03.04.2009"},
                   FormatCase{fkDateTime, "dd.mm.yyyy", false, "3.4.2009", "03.04.2009"},
                   FormatCase{fkDateTime, "d.m.yy", false, Date(2009, 4, 3), "3.4.09"},
                   FormatCase{fkDateTime, "dd/mm/yyyy", false, Date(2009, 4, 3), "03.04.2009"},
                   FormatCase{fkDateTime, "hh:nn", false, Date(2009, 4, 3, 14, 5), "14:05"},
                   FormatCase{fkDateTime, "h:mm", false, Date(2009, 4, 3, 9, 7), "9:07"}, // minutes after h
                   FormatCase{fkDateTime, "hh:nn:ss", false, "03.04.2009 14:05:09", "14:05:09"},
                   FormatCase{fkDateTime, "mmmm", false, Date(2009, 3, 3), "März"},
                   FormatCase{fkDateTime, "mmm", false, Date(2009, 12, 3), "Dez"},
                   FormatCase{fkDateTime, "dddd, d. mmmm yyyy", false, Date(2009, 4, 3), "Freitag, 3. April 2009"},
                   FormatCase{fkDateTime, "ddd", false, Date(2009, 4, 5), "So"},
                   FormatCase{fkDateTime, "hh:nn am/pm", false, Date(2009, 4, 3, 14, 5), "02:05 pm"},
                   FormatCase{fkDateTime, "'Stand:' dd.mm.", false, Date(2009, 4, 3), "Stand: 03.04."},
                   FormatCase{fkDateTime, "dd.mm.yyyy", false, "unbekannt", "unbekannt"},
                   FormatCase{fkDateTime, "dd.mm.yyyy", false, "31.02.2009", "31.02.2009"},
                   FormatCase{fkDateTime, "dd.mm.yyyy", false, TfrxValue(), ""},
                   // numbers beyond the calendar (1.1.0001 to 31.12.9999) are no dates
                   FormatCase{fkDateTime, "dd.mm.yyyy", false, 1e300, "1E300"},
                   FormatCase{fkDateTime, "dd.mm.yyyy", false, std::nan(""), "NAN"},
                   FormatCase{fkDateTime, "dd.mm.yyyy", false, qint64(3000000), "3000000"},
                   FormatCase{fkDateTime, "dd.mm.yyyy", false, qint64(-700000), "-700000"},
                   FormatCase{fkDateTime, "dd.mm.yyyy", false, qint64(2958465), "31.12.9999"},
                   FormatCase{fkDateTime, "dd.mm.yyyy", false, qint64(-693593), "01.01.0001"}});
}

TEST(DisplayFormat, Text)
{
    // The text kind takes no picture: text stays as entered, numbers get the decimal comma, a date
    // without a time prints only the date, one with a time adds seconds, and hideZeros still
    // blanks a zero.
    ExpectPrinted({FormatCase{fkText, "", false, "So wie eingegeben: 1.5 ", "So wie eingegeben: 1.5 "},
                   FormatCase{fkText, "", false, 12.5, "12,5"}, FormatCase{fkText, "", false, qint64(-7), "-7"},
                   FormatCase{fkText, "", false, Date(2009, 4, 3), "03.04.2009"},
                   FormatCase{fkText, "", false, Date(2009, 4, 3, 14, 5), "03.04.2009 14:05:00"},
                   FormatCase{fkText, "", false, TfrxValue(true), "True"},
                   FormatCase{fkText, "", false, TfrxValue(), ""}, FormatCase{fkText, "", true, qint64(0), ""}});
}

// The number picture by itself, as the FormatFloat function of expressions
// uses it.
TEST(FormatFloatPicture, EdgeCases)
{
    // An empty picture falls back to general formatting.
    EXPECT_EQ(FormatFloat("", 1.5), "1,5");
    EXPECT_EQ(FormatFloat("#,##0", -1234567.0), "-1.234.567");
    // A picture without a "0" place prints nothing for zero.
    EXPECT_EQ(FormatFloat("#,###", 0), "");
    // 1e-7 rounds to zero within three places, so only the zeros of the picture remain.
    EXPECT_EQ(FormatFloat("0.000", 1e-7), "0,000");
    // Rounding carries through every digit: 9999999.995 to two places becomes 10000000.00 and
    // gains a third separator.
    EXPECT_EQ(FormatFloat("#,##0.00", 9999999.995), "10.000.000,00");
    // A dash between digit places is copied as a literal, splitting 1234 into 12 and 34.
    EXPECT_EQ(FormatFloat("00-00", 1234), "12-34");
    // Digits beyond the picture's places are still all printed, never cut off.
    EXPECT_EQ(FormatFloat("0", 123456), "123456"); // more digits than places
    EXPECT_EQ(FormatFloat("\"#\"0", 5), "#5"); // quoted characters are literal
    // A value too large for the picture falls back to general formatting instead of a long string
    // of digits.
    EXPECT_EQ(FormatFloat("0.00", 1e30), "1E30"); // too large for a picture
}

// Scientific pictures as the classic routine prints them: a digit before the
// point is always shown, zero included; the sign goes in front.
TEST(FormatFloatPicture, Scientific)
{
    // Picture, value and expected text of one scientific case.
    struct Case {
        const char* picture;
        double value;
        const char* expected;
    };
    // "E-" prints the exponent's sign only when it is negative, "E+" always; a "#" before the
    // point still yields one digit, so zero prints as 0E0, and 1e-300 takes three exponent digits
    // although the picture has one.
    const Case cases[] = {
        {"#.###E-0", 0, "0E0"},        {"#.###E-0", 0.5, "5E-1"},     {"#.###E-0", -0.5, "-5E-1"},
        {"#.###E-0", 1234, "1,234E3"}, {"#.###E+00", 0, "0E+00"},     {"#.###E+00", -0.5, "-5E-01"},
        {"0.00E+00", 0, "0,00E+00"},   {"0.00E+00", 0.5, "5,00E-01"}, {"0.00E+00", -0.5, "-5,00E-01"},
        {"##0.0E+0", 0, "0,0E+0"},     {"#.##E-0", 1e-300, "1E-300"},
    };
    // On failure the picture and value are streamed out to identify the row.
    for (const Case& c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.picture), c.value), QString::fromUtf8(c.expected))
            << c.picture << " of " << c.value;
}
