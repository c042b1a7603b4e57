#include "support/exception.h"
#include "support/win1252.h"
#include <gtest/gtest.h>
#include <vector>

using namespace nvx;

TEST(Win1252, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = FromWin1252(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(ToWin1252(text), all);
    // the five undefined bytes are the control characters of the same number
    for (int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(text[b].unicode(), b);
}

TEST(Win1252, GermanTextAndEuro)
{
    const QString text = QString::fromUtf8("Größe 5 € – „Maß“");
    const QByteArray bytes = ToWin1252(text);
    EXPECT_EQ(bytes,
              QByteArray("Gr\xF6\xDF"
                         "e 5 \x80 \x96 \x84Ma\xDF\x93"));
    EXPECT_EQ(FromWin1252(bytes), text);
}

TEST(Win1252, RefusesCharactersOutsideIt)
{
    for (const char* s : {"Ωmega", "a→b", "Emoji 😀", "Łódź"}) {
        const QString text = QString::fromUtf8(s);
        QChar bad;
        EXPECT_FALSE(IsWin1252(text, &bad)) << s;
        try {
            ToWin1252(text);
            ADD_FAILURE() << "no error for " << s;
        } catch (const EConvertError& e) {
            EXPECT_TRUE(e.message().contains("Windows-1252")) << e.what();
            EXPECT_TRUE(e.message().contains("U+")) << e.what();
        }
    }
}

// Every UTF-16 unit has the byte whose character it is, and no other unit
// has one: U+0080..U+009F apart from the five undefined bytes' controls are
// refused, as is everything above U+00FF but the 27 characters of
// 0x80..0x9F.
TEST(Win1252, EveryUnitHasExactlyTheByteOfItsCharacter)
{
    std::vector<int> expected(0x10000, -1);
    for (int b = 0; b < 256; ++b)
        expected[Win1252Char(static_cast<unsigned char>(b)).unicode()] = b;
    int mapped = 0;
    for (int u = 0; u < 0x10000; ++u) {
        ASSERT_EQ(Win1252Byte(QChar(char16_t(u))), expected[u]) << std::hex << u;
        mapped += expected[u] >= 0;
    }
    EXPECT_EQ(mapped, 256);
}

// Texts are converted in runs of plain characters: a character that needs
// its byte looked up, or has none, is found at every place of a run, and
// at the end of a text of any length.
TEST(Win1252, SpecialCharactersAtEveryPlaceOfARun)
{
    struct Case {
        char16_t c;
        int byte; // -1: refused
    };
    const Case cases[] = {
        {u'ä', 0xE4},      {u'\u00A0', 0xA0}, {u'\u00FF', 0xFF}, {u'€', 0x80},    {u'\u0178', 0x9F}, {u'\u0081', 0x81},
        {u'\u009D', 0x9D}, {u'\u0080', -1},   {u'\u009F', -1},   {u'\u0100', -1}, {u'Ω', -1},        {u'\uFFFF', -1},
    };
    for (const Case& k : cases)
        for (int length = 1; length <= 19; ++length)
            for (int at = 0; at < length; ++at) {
                SCOPED_TRACE(testing::Message()
                             << std::hex << int(k.c) << std::dec << " at " << at << " of " << length);
                QString text(length, u'a');
                text[at] = QChar(k.c);
                if (k.byte < 0) {
                    EXPECT_THROW(ToWin1252(text), EConvertError);
                    continue;
                }
                QByteArray bytes(length, 'a');
                bytes[at] = char(k.byte);
                EXPECT_EQ(ToWin1252(text), bytes);
                EXPECT_EQ(FromWin1252(bytes), text);
            }
}

// Several characters that need their byte looked up in one run of eight,
// at every offset: each gets its own byte, and a refusal names the first
// character that has none.
TEST(Win1252, SeveralSpecialCharactersInOneRun)
{
    QByteArray high;
    for (int b = 0x80; b <= 0x9F; ++b)
        high.append(char(b));
    const QString highText = FromWin1252(high); // € ‚ ƒ „ ... Ÿ, the undefined five among them
    for (int offset = 0; offset <= 8; ++offset) {
        SCOPED_TRACE(offset);
        const QString pad(offset, u'a');
        EXPECT_EQ(ToWin1252(pad + highText + pad), QByteArray(offset, 'a') + high + QByteArray(offset, 'a'));
        try {
            ToWin1252(pad + QString::fromUtf8("€Ω€Ψ™xyz"));
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("U+03A9"))) << e.what();
            EXPECT_FALSE(e.message().contains(QStringLiteral("U+03A8"))) << e.what();
        }
    }
}
