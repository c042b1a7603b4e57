#include "support/exception.h"
#include "support/win1252.h"
#include <gtest/gtest.h>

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
