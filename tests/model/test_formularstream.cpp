// The stored text of a form definition: the exact layout of the writer, the
// round trip, what the reader accepts, and what it does with faulty texts.
#include "model/formular.h"
#include "modeltestutil.h"
#include <functional>
#include <gtest/gtest.h>

using namespace blw;

namespace {

// A 40-byte stand-in for a JPEG file: the stored text does not look into it.
QByteArray fakeJpeg()
{
    QByteArray b("\xFF\xD8\xFF\xE0", 4);
    // The 36 bytes after the first four have the values 0 to 35, so the 40 bytes appear in the
    // expected text as FFD8FFE0 followed by 00 up to 23.
    for (int i = 0; i < 36; ++i)
        b.append(char(i));
    return b;
}

TTextmark* addMark(TFormularPage* page)
{
    // The page keeps the mark; the caller only receives a pointer to it.
    return page->Textmarks(page->AddTextmark());
}

// A text with one page holding the given mark properties (at level 5).
QString markText(std::initializer_list<QString> markLines)
{
    QString t = crlf({"object TFormular", "  Pages = <", "    item", "      PrintBackPicture = True",
                      "      Controls = <", "        item"});
    for (const QString& l : markLines)
        t += QStringLiteral("          ") + l + QStringLiteral("\r\n");
    t += crlf({"        end>", "    end>", "end"});
    return t;
}

// The text a single mark with the default font and the given name is
// written as, one page without picture and name.
QString oneMarkText(std::initializer_list<QString> before, std::initializer_list<QString> after)
{
    QStringList lines(before);
    // The five Font lines are written even for an untouched default font, between the `before` and
    // `after` properties.
    lines << "Font.Charset = DEFAULT_CHARSET"
          << "Font.Color = clWindowText"
          << "Font.Height = -11"
          << "Font.Name = 'Tahoma'"
          << "Font.Style = []";
    lines << QStringList(after);
    // A default page writes its Width and Height but no picture and no Name.
    QString t = crlf({"object TFormular", "  Pages = <", "    item", "      PrintBackPicture = True",
                      "      Width = 210", "      Height = 297", "      Controls = <", "        item"});
    for (const QString& l : lines)
        t += (l.startsWith(' ') ? QString() : QStringLiteral("          ")) + l + QStringLiteral("\r\n");
    t += crlf({"        end>", "    end>", "end"});
    return t;
}

} // namespace

TEST(FormularStream, WritesTheExampleLineForLine)
{
    TFormular f;
    // AddPage returns the index that Pages takes, which gives a one-line way to add a page and get
    // it.
    TFormularPage* page = f.Pages(f.AddPage());
    page->Name = "Seite 1";
    page->Picture = TPicture::FromJpeg(fakeJpeg());

    TTextmark* feld = addMark(page);
    feld->Left = 20;
    feld->Top = 35;
    feld->CharCount = 10;
    feld->CharSpacing = 5;
    feld->Font.Charset = ANSI_CHARSET;
    feld->Font.Color = clWindowText;
    feld->Font.Height = -16;
    feld->Font.Name = "Arial";
    feld->Name = "Feld1";

    TTextmark* x = addMark(page);
    x->Alignment = taRightJustify;
    x->Left = 190;
    x->Top = 35;
    x->FixedText = true;
    x->Font.Charset = DEFAULT_CHARSET;
    x->Font.Color = clBlack;
    x->Font.Height = -13;
    x->Font.Name = "Tahoma";
    x->Font.Style = fsBold;
    x->Name = "X";

    // Properties come out in a fixed order, not in the order they were set. A page writes
    // Picture.Data, PrintBackPicture, Name, Width, Height and Controls. A mark writes Alignment,
    // Left, Top, CharCount, CharSpacing, FixedText, the Font lines and then Name. The second
    // mark's CharCount 1 and CharSpacing 0 are defaults and are omitted. The picture bytes, prefix
    // included, are written 32 bytes (64 digits) per line, and the closing brace follows the last
    // digits.
    const QString expected = crlf({
        "object TFormular",
        "  Pages = <",
        "    item",
        "      Picture.Data = {",
        "        0A544A504547496D61676528000000FFD8FFE0000102030405060708090A0B0C",
        "        0D0E0F101112131415161718191A1B1C1D1E1F20212223}",
        "      PrintBackPicture = True",
        "      Name = 'Seite 1'",
        "      Width = 210",
        "      Height = 297",
        "      Controls = <",
        "        item",
        "          Left = 20",
        "          Top = 35",
        "          CharCount = 10",
        "          CharSpacing = 5",
        "          Font.Charset = ANSI_CHARSET",
        "          Font.Color = clWindowText",
        "          Font.Height = -16",
        "          Font.Name = 'Arial'",
        "          Font.Style = []",
        "          Name = 'Feld1'",
        "        end",
        "        item",
        "          Alignment = taRightJustify",
        "          Left = 190",
        "          Top = 35",
        "          FixedText = True",
        "          Font.Charset = DEFAULT_CHARSET",
        "          Font.Color = clBlack",
        "          Font.Height = -13",
        "          Font.Name = 'Tahoma'",
        "          Font.Style = [fsBold]",
        "          Name = 'X'",
        "        end>",
        "    end>",
        "end",
    });
    // The comparison is exact, so CR LF line ends and every blank count.
    EXPECT_EQ(f.SaveToText(), expected);

    TFormular back;
    back.LoadFromText(expected);
    EXPECT_EQ(back.SaveToText(), expected);
    // FileData gives back just the 40 JPEG bytes, although the written data begins with other
    // bytes before FFD8FFE0.
    EXPECT_EQ(back.Pages(0)->Picture.FileData(), fakeJpeg());
}

TEST(FormularStream, OmissionRules)
{
    TFormular empty;
    // A form without pages writes no Pages line at all.
    EXPECT_EQ(empty.SaveToText(), "object TFormular\r\nend\r\n");

    // No picture, no marks, portrait, no name, no width: only what is always written.
    TFormular f;
    TFormularPage* page = f.Pages(f.AddPage());
    // Width is left out when it is 0, and a missing Width is read as 210, so this 0 comes back as
    // 210.
    page->Width = 0;
    // PrintBackPicture is written whether it is True or False.
    page->PrintBackPicture = false;
    const QString text = crlf({"object TFormular", "  Pages = <", "    item", "      PrintBackPicture = False",
                               "      Height = 297", "    end>", "end"});
    EXPECT_EQ(f.SaveToText(), text);
    TFormular back;
    back.LoadFromText(text);
    EXPECT_EQ(back.Pages(0)->Width, 210);
    EXPECT_FALSE(back.Pages(0)->PrintBackPicture);

    // Every optional property of a page and of a mark and its font.
    page->Width = 297;
    page->Height = 210;
    page->Orientation = poLandscape;
    TTextmark* m = addMark(page);
    m->Alignment = taCenter;
    m->CharCount = 0;
    m->Font.Orientation = 900;
    m->Font.Pitch = fpFixed;
    m->Font.Style = fsBold | fsItalic | fsUnderline | fsStrikeOut;
    m->Format = "#,##0.00";
    m->Text = "<A>";
    // Orientation appears only for landscape, and CharCount 0 appears because it differs from the
    // default 1. Font.Orientation and Font.Pitch appear only when set. The style names follow a
    // fixed order whatever order the flags were combined in.
    EXPECT_EQ(f.SaveToText(),
              crlf({
                  "object TFormular",
                  "  Pages = <",
                  "    item",
                  "      PrintBackPicture = False",
                  "      Width = 297",
                  "      Height = 210",
                  "      Orientation = poLandscape",
                  "      Controls = <",
                  "        item",
                  "          Alignment = taCenter",
                  "          CharCount = 0",
                  "          Font.Charset = DEFAULT_CHARSET",
                  "          Font.Color = clWindowText",
                  "          Font.Height = -11",
                  "          Font.Name = 'Tahoma'",
                  "          Font.Orientation = 900",
                  "          Font.Pitch = fpFixed",
                  "          Font.Style = [fsBold, fsItalic, fsUnderline, fsStrikeOut]",
                  "          Format = '#,##0.00'",
                  "          Text = '<A>'",
                  "        end>",
                  "    end>",
                  "end",
              }));
}

TEST(FormularStream, StringQuotingAndNumbering)
{
    // 64 characters fit on one line; 100 must be split.
    const QString s64 = QString(64, 'a');
    const QString s100 = QString(100, 'b');
    // Printable ASCII, 0x7F included, stays inside quotes. A quote, control characters and
    // anything beyond ASCII are written as #number outside the quotes, using the Unicode code
    // point (€ as #8364, the emoji as the single number 128512). A value longer than 64 characters
    // moves to the next line and is cut into pieces joined by " +": 100 b become 64 and 36. In the
    // last case, 62 c, the numbered quote and one e make 64, so "ee" goes to the next piece.
    struct Case {
        QString name;
        QStringList lines; // the Name property as written
    } cases[] = {
        {"it's", {"Name = 'it'#39's'"}},
        {QString::fromUtf8("Größe"), {"Name = 'Gr'#246#223'e'"}},
        {"Betrag\r\nin EUR", {"Name = 'Betrag'#13#10'in EUR'"}},
        {QString::fromUtf8("5 €"), {"Name = '5 '#8364"}},
        {"'", {"Name = #39"}},
        {"a\tb", {"Name = 'a'#9'b'"}},
        {"~\x7F", {"Name = '~\x7F'"}},
        // Outside Windows-1252: numbered by code point, nothing is lost.
        {QString::fromUtf8("Łódź"), {"Name = #321#243'd'#378"}},
        {QString::fromUtf8("\U0001F600"), {"Name = #128512"}},
        {QString(QChar(0xD800)) + "x", {"Name = #55296'x'"}}, // a lone surrogate keeps its number
        {s64, {"Name = '" + s64 + "'"}},
        {s100, {"Name = ", "  '" + QString(64, 'b') + "' +", "  '" + QString(36, 'b') + "'"}},
        // A numbered character counts as one; pieces end where the line is full.
        {QString(63, 'c') + QString::fromUtf8("ä") + "dd", {"Name = ", "  '" + QString(63, 'c') + "'#228 +", "  'dd'"}},
        {QString(62, 'c') + "'" + QString(3, 'e'), {"Name = ", "  '" + QString(62, 'c') + "'#39'e' +", "  'ee'"}},
    };
    for (const Case& c : cases) {
        TFormular f;
        TTextmark* m = addMark(f.Pages(f.AddPage()));
        m->Name = c.name;
        QString expectedLines;
        for (const QString& l : c.lines)
            expectedLines += "          " + l + "\r\n";
        const QString text = f.SaveToText();
        // Only the Name lines between the Font.Style line and the closing "end>" are compared.
        EXPECT_TRUE(text.contains("          Font.Style = []\r\n" + expectedLines + "        end>"))
            << c.name.toStdString() << "\n"
            << text.toStdString();

        TFormular back;
        back.LoadFromText(text);
        // The read name equals the original string, and writing again gives the same text, so no
        // character is lost in either direction.
        EXPECT_EQ(back.Pages(0)->Textmarks(0)->Name, c.name);
        EXPECT_EQ(back.SaveToText(), text);
    }
}

TEST(FormularStream, BinaryLayout)
{
    // In these cases 12 bytes stay on the Picture.Data line, while 32 and 40 bytes start on a new
    // line holding 32 bytes (64 digits) each, and the closing brace follows the last digits.
    struct Case {
        int bytes;
        QStringList lines;
    } cases[] = {
        {12, {"      Picture.Data = {0B58595A0102030405060708}"}},
        {32,
         {"      Picture.Data = {",
          "        0B58595A01020304050607080910111213141516171819202122232425262728"
          "}"}},
        {40,
         {"      Picture.Data = {", "        0B58595A01020304050607080910111213141516171819202122232425262728",
          "        2930313233343536}"}},
    };
    for (const Case& c : cases) {
        QByteArray data("\x0B"
                        "XYZ",
                        4); // a tag length that does not fit: kept as it is
        // Each byte is i written with its decimal digits as hex digits: i = 9 gives 0x09, i = 10
        // gives 0x10 and i = 28 gives 0x28. The digits therefore read as counting upwards, which
        // makes the expected lines easy to check.
        for (int i = 1; data.size() < c.bytes; ++i)
            data.append(char((i / 10) * 16 + i % 10));
        TFormular f;
        f.Pages(f.AddPage())->Picture.SetData(data);
        QString lines;
        for (const QString& l : c.lines)
            lines += l + "\r\n";
        const QString text = f.SaveToText();
        EXPECT_TRUE(text.startsWith(crlf({"object TFormular", "  Pages = <", "    item"}) + lines))
            << text.toStdString();

        TFormular back;
        back.LoadFromText(text);
        // Data returns the stored bytes unchanged, including a tag length that does not fit.
        EXPECT_EQ(back.Pages(0)->Picture.Data(), data);
    }
}

// Binary data is read sixteen digits at a time where it can be: every byte
// value, upper and lower case, blanks and line breaks of any kind between
// any two pairs, and a character beyond Latin-1 whose low byte is a digit
// amid digits, which must still be refused, with the line it stands on.
TEST(FormularStream, BinaryDigitsInAnyLayout)
{
    QByteArray bytes;
    // XOR with 0, 85 and 170 puts every byte value into the 768 bytes three times, each round in a
    // different order.
    for (int round = 0; round < 3; ++round)
        for (int b = 0; b < 256; ++b)
            bytes.append(char(b ^ (round * 85)));
    const QString upper = QString::fromLatin1(bytes.toHex().toUpper());
    // The digits broken after every `every` pairs by `gap`.
    auto broken = [&](const QString& digits, int every, const QString& gap) {
        QString out;
        for (qsizetype i = 0; i < digits.size(); i += 2) {
            if (i > 0 && (i / 2) % every == 0)
                out += gap;
            out += digits.mid(i, 2);
        }
        return out;
    };
    auto definition = [](const QString& digits) {
        return crlf({"object TFormular", "  Pages = <", "    item", "      Picture.Data = {" + digits + "}",
                     "      Name = 'S'", "    end>", "end"});
    };
    struct Case {
        const char* label;
        QString digits;
    } cases[] = {
        {"one_line", upper},
        {"lower_case", upper.toLower()},
        {"mixed_case", broken(upper, 3, QString()).replace(u'A', u'a')},
        {"crlf_every_7", broken(upper, 7, "\r\n\t ")},
        {"lf_every_8", broken(upper, 8, "\n  ")},
        {"cr_every_1", broken(upper, 1, "\r")},
        {"blanks_every_9", broken(upper, 9, "   ")},
    };
    // "mixed_case" uses an empty gap, which leaves the digits as they are, and then lowers only
    // the letter A. "cr_every_1" shows that a lone CR also ends a line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TFormular f;
        f.LoadFromText(definition(c.digits));
        EXPECT_EQ(f.Pages(0)->Picture.Data(), bytes);
        EXPECT_EQ(f.Pages(0)->Name, "S");
    }

    // A refused character after line breaks of each kind is reported on
    // its own line.
    struct Fault {
        const char* label;
        QString digits;
        int line;
    } faults[] = {
        {"beyond_latin1_amid_digits", upper.left(40) + QChar(0x0130) + upper.mid(41), 4},
        {"fullwidth_letter", upper.left(20) + QChar(0xFF21) + upper.mid(21), 4},
        {"after_crlf", broken(upper.left(64), 4, "\r\n") + "0G", 4 + 7},
        {"after_lf", broken(upper.left(64), 4, "\n") + "G0", 4 + 7},
        {"after_cr", broken(upper.left(64), 4, "\r") + "0", 4 + 7},
    };
    for (const Fault& c : faults) {
        SCOPED_TRACE(c.label);
        TFormular f;
        try {
            f.LoadFromText(definition(c.digits));
            ADD_FAILURE() << "no error";
        } catch (const EParserError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Ungültiger Binärwert in Zeile %1").arg(c.line));
        }
    }
}

TEST(FormularStream, ColoursAndCharsetsNamedOrDecimal)
{
    // A colour or character set with a name is written by its name, and any other by its signed
    // decimal value. 0x123456 is 1193046. 0xFF000019 read as a signed 32-bit value is 4278190105 −
    // 4294967296 = −16777191, and 0xFFFFFFFF is −1. The charset 255 is written as OEM_CHARSET,
    // while 3 and 254 stay decimal.
    struct Case {
        TColor color;
        TFontCharset charset;
        QString colorText;
        QString charsetText;
    } cases[] = {
        {clWindowText, DEFAULT_CHARSET, "clWindowText", "DEFAULT_CHARSET"},
        {clNone, OEM_CHARSET, "clNone", "OEM_CHARSET"},
        {clDefault, EASTEUROPE_CHARSET, "clDefault", "EASTEUROPE_CHARSET"},
        {clMoneyGreen, SYMBOL_CHARSET, "clMoneyGreen", "SYMBOL_CHARSET"},
        {0x123456, 3, "1193046", "3"},
        {0xFF000019, 255, "-16777191", "OEM_CHARSET"}, // a system colour without a name
        {0xFFFFFFFF, 254, "-1", "254"},
    };
    for (const Case& c : cases) {
        TFormular f;
        TTextmark* m = addMark(f.Pages(f.AddPage()));
        m->Font.Color = c.color;
        m->Font.Charset = c.charset;
        const QString text = f.SaveToText();
        EXPECT_TRUE(text.contains("Font.Charset = " + c.charsetText + "\r\n")) << text.toStdString();
        EXPECT_TRUE(text.contains("Font.Color = " + c.colorText + "\r\n")) << text.toStdString();
        TFormular back;
        back.LoadFromText(text);
        EXPECT_EQ(back.Pages(0)->Textmarks(0)->Font.Color, c.color);
        EXPECT_EQ(back.Pages(0)->Textmarks(0)->Font.Charset, c.charset);
    }
}

// Definitions built in memory, written, read and written again: the second
// text equals the first byte for byte, and the content came back.
TEST(FormularStream, RoundTripIsExact)
{
    // Builds a definition with one page whose picture is an imageFile of 40 by 30 in the given
    // format, plus one mark after it.
    auto pictureDefinition = [](const char* format) {
        return [format](TFormular& f) {
            TFormularPage* p = f.Pages(f.AddPage());
            p->Name = QStringLiteral("Bild %1").arg(format);
            p->Picture = TPicture::FromFileData(imageFile(format, 40, 30));
            addMark(p)->Name = "Feld1";
        };
    };
    // The first definition has no pages, the second has one default page, and the others each
    // cover one area.
    std::vector<std::function<void(TFormular&)>> definitions = {
        [](TFormular&) {},
        [](TFormular& f) { f.AddPage(); },
        [](TFormular& f) {
            // Landscape, several pages, all alignments.
            for (int i = 0; i < 3; ++i) {
                TFormularPage* p = f.Pages(f.AddPage());
                p->Name = QStringLiteral("Seite %1").arg(i + 1);
                p->Orientation = i == 1 ? poLandscape : poPortrait;
                if (i == 1)
                    std::swap(p->Width, p->Height);
                p->PrintBackPicture = i != 2;
                for (TAlignment a : {taLeftJustify, taRightJustify, taCenter}) {
                    TTextmark* m = addMark(p);
                    m->Alignment = a;
                    // Left comes from the alignment's integer value, so every mark on a page gets
                    // a different position.
                    m->Left = 10 * (int(a) + 1);
                    m->Top = -3 + i;
                    // Names on all pages count, so the nine marks are named Feld1 to Feld9 in page
                    // order.
                    m->AssignNewName();
                }
            }
        },
        [](TFormular& f) {
            // Every font property, named and unnamed colours and character sets.
            TFormularPage* p = f.Pages(f.AddPage());
            const TColor colors[] = {clRed, 0x00ABCDEF, clBtnFace, 0xFF000020};
            const TFontCharset sets[] = {ANSI_CHARSET, 17, GREEK_CHARSET, 200};
            for (int i = 0; i < 4; ++i) {
                TTextmark* m = addMark(p);
                m->Name = QStringLiteral("F%1").arg(i);
                m->Font.Color = colors[i];
                m->Font.Charset = sets[i];
                // Only the last font gets a positive height (20); the others get −8, −9 and −10.
                m->Font.Height = i == 3 ? 20 : -8 - i;
                m->Font.Name = i == 2 ? QString::fromUtf8("Schrift ÄÖÜ") : QStringLiteral("Courier New");
                m->Font.Orientation = i * 450;
                // i % 3 gives the pitch values 0, 1, 2 and 0 for the four marks.
                m->Font.Pitch = TFontPitch(i % 3);
                // i * 5 % 16 gives the style bits 0, 5, 10 and 15, so the last mark has all four
                // styles.
                m->Font.Style = TFontStyles::fromInt(i * 5 % 16);
                m->CharCount = i;
                m->CharSpacing = i * 2;
                m->FixedText = i == 1;
            }
        },
        [](TFormular& f) {
            // Formulas with line breaks, long texts, formats.
            TFormularPage* p = f.Pages(f.AddPage());
            TTextmark* m = addMark(p);
            m->Name = "Summe";
            // The formula holds CR LF, doubled quotes and more than 64 characters, so it is
            // written with numbered characters and split into pieces.
            m->Text = "IIF(<Betrag> > 0,\r\n  <Betrag> * 1.19,\r\n  'kein Betrag: ''-''')" + QString(80, 'x');
            m->Format = "#,##0.00 €";
            TTextmark* n = addMark(p);
            n->Name = QString::fromUtf8("Straße, Hausnummer und Ort des Antragstellers (Größe der Kästchen: 5 mm)");
            n->FixedText = true;
        },
        pictureDefinition("JPG"),
        pictureDefinition("BMP"),
        pictureDefinition("PNG"),
    };
    for (size_t i = 0; i < definitions.size(); ++i) {
        TFormular f;
        definitions[i](f);
        const QString text = f.SaveToText();
        TFormular back;
        back.LoadFromText(text);
        EXPECT_EQ(back.SaveToText(), text) << "definition " << i;
        ASSERT_EQ(back.PageCount(), f.PageCount());
        for (int p = 0; p < f.PageCount(); ++p) {
            const TFormularPage* a = f.Pages(p);
            const TFormularPage* b = back.Pages(p);
            EXPECT_EQ(b->Picture, a->Picture);
            // An image can be shown exactly when the picture is not empty, so the JPG, BMP and PNG
            // files decode again after the round trip.
            EXPECT_EQ(b->Picture.Image().isNull(), a->Picture.IsEmpty());
            EXPECT_EQ(b->Orientation, a->Orientation);
            ASSERT_EQ(b->TextmarkCount(), a->TextmarkCount());
            for (int m = 0; m < a->TextmarkCount(); ++m) {
                EXPECT_EQ(b->Textmarks(m)->Font, a->Textmarks(m)->Font);
                EXPECT_EQ(b->Textmarks(m)->Text, a->Textmarks(m)->Text);
                EXPECT_EQ(b->Textmarks(m)->Name, a->Textmarks(m)->Name);
            }
        }
    }
}

TEST(FormularStream, ReaderAcceptsOtherOrderNamesAndNotations)
{
    // The reader accepts several notations in one text. The object carries a name before its type,
    // and a page's Controls come before its Height and Name. An item has an index, a string is
    // continued with "+" and #78, and a style set has no blanks and any order. A colour and a
    // charset are given as decimals, and a property name and an enum value are in another case.
    const QString text = crlf({
        "object Formular1: TFormular",
        "  Pages = <",
        "    item",
        "      Controls = <",
        "        item [0]",
        "          Name = 'Lang' +",
        "            'er '#78'ame'",
        "          Font.Style = [fsItalic,fsBold]",
        "          Font.Color = 255",
        "          Font.Charset = 238",
        "          font.height = -20",
        "          Top = 7",
        "          Alignment = TACENTER",
        "        end>",
        "      Height = 200",
        "      Name = 'Erste'",
        "    end",
        "    item",
        "    end>",
        "end",
    });
    TFormular f;
    f.LoadFromText(text);
    ASSERT_EQ(f.PageCount(), 2);
    const TFormularPage* p = f.Pages(0);
    EXPECT_EQ(p->Name, "Erste");
    EXPECT_EQ(p->Width, 210); // absent: the default
    EXPECT_EQ(p->Height, 200);
    EXPECT_TRUE(p->PrintBackPicture);
    ASSERT_EQ(p->TextmarkCount(), 1);
    const TTextmark* m = p->Textmarks(0);
    // 'Lang' + 'er '#78'ame' joins to a single string.
    EXPECT_EQ(m->Name, "Langer Name");
    EXPECT_EQ(m->Font.Style, fsBold | fsItalic);
    EXPECT_EQ(m->Font.Color, clRed);
    EXPECT_EQ(m->Font.Charset, EASTEUROPE_CHARSET);
    EXPECT_EQ(m->Font.Height, -20);
    EXPECT_EQ(m->Font.Name, "Tahoma");
    EXPECT_EQ(m->Top, 7);
    EXPECT_EQ(m->Left, 0);
    EXPECT_EQ(m->CharCount, 1);
    EXPECT_EQ(m->Alignment, taCenter);
    EXPECT_EQ(f.Pages(1)->Width, 210);
    EXPECT_EQ(f.Pages(1)->Height, 297);

    // Without CR, with tabs and without a final line break.
    TFormular g;
    // Blanks and tabs separate tokens anywhere, so several items and "end>" can share a line, and
    // the last "end" needs no line break.
    g.LoadFromText("object TFormular\n\tPages = <item Name = 'a' end\n item Width = 100 end> end");
    ASSERT_EQ(g.PageCount(), 2);
    EXPECT_EQ(g.Pages(0)->Name, "a");
    EXPECT_EQ(g.Pages(1)->Width, 100);
}

TEST(FormularStream, TextThatBreaksTheGrammarFailsWithItsLine)
{
    const QString good = markText({"Name = 'A'"});
    struct Case {
        QString text;
        QString message;
    } cases[] = {
        {"", "'object' erwartet in Zeile 1"},
        {crlf({"object TFormular", "  Pages = <", "    item", "      Name = 'x'", "    end>"}),
         "'end' erwartet in Zeile 5"},
        {markText({"Name = 'A"}), "Ungültige Zeichenkette in Zeile 7"},
        {markText({"Name = 'A' +", "  Top = 3"}), "Zeichenkette erwartet in Zeile 8"},
        {markText({"Name 'A'"}), "'=' erwartet in Zeile 7"},
        {markText({"Name = #"}), "Ungültige Zeichenkette in Zeile 7"},
        {markText({"Name = #1114112"}), "Ungültige Zeichenkette in Zeile 7"},
        {markText({"= 3"}), "Bezeichner erwartet in Zeile 7"},
        {markText({"Top = "}), "Bezeichner erwartet in Zeile 8"},
        {markText({"Top = ,"}), "Ungültiger Eigenschaftswert in Zeile 7"},
        {crlf({"object TFormular", "  Pages = <", "    item", "      Picture.Data = {", "        0A54", "        4ZZ}",
               "    end>", "end"}),
         "Ungültiger Binärwert in Zeile 6"},
        {crlf({"object TFormular", "  Pages = <", "    item", "      Picture.Data = {0A5", "    end>", "end"}),
         "Ungültiger Binärwert in Zeile 4"},
        {crlf({"object TFormular", "  Pages = <", "    thing", "    end>", "end"}), "'item' erwartet in Zeile 3"},
        {good + "end\r\n", "Textende erwartet in Zeile 11"},
        {QString(good).replace("Name = 'A'", "Name = 'A'\r\n          Top = 1.2.3"), "Ungültige Zahl in Zeile 8"},
        {"object TFormular\r\n  Pages = " + QString(200, '('), "Zu tief verschachtelt in Zeile 2"},
        {"object TFormular\r\n" + QString(QChar(0)) + "end\r\n", "Ungültiges Zeichen in Zeile 2"},
    };
    for (const Case& c : cases) {
        TFormular f;
        f.AddPage();
        f.Pages(0)->Name = "vorher";
        try {
            f.LoadFromText(c.text);
            ADD_FAILURE() << "no error for\n" << c.text.toStdString();
        } catch (const EParserError& e) {
            EXPECT_EQ(e.message(), c.message) << c.text.toStdString();
        }
        // The definition is left as it was.
        ASSERT_EQ(f.PageCount(), 1);
        EXPECT_EQ(f.Pages(0)->Name, "vorher");
    }
}

// A property line that names no property, or gives a value of the wrong
// kind, is skipped; the rest of the mark, and every later mark and page,
// is read (rather than silently dropped and lost at the next save).
TEST(FormularStream, FaultyPropertiesAreSkippedAndNothingElseIsLost)
{
    // Each fault is put inside mark B, between "Left = 5" and "Top = 6". Skipping it must neither
    // end the mark early nor change the values set before it.
    const QString faults[] = {
        "Colour = clRed", // no such property
        "Font.Size = 12", // not stored by this program
        "Left = 'zwanzig'", // wrong kind
        "Left = taCenter",
        "Left = 99999999999", // beyond an integer
        "Left = 1.5",
        "Alignment = taJustify", // no such value
        "FixedText = Yes",
        "Font.Style = [fsBold, fsShadow]",
        "Font.Charset = 256",
        "Font.Color = clPink",
        "Font.Color = 4294967296",
        "Name = Feld9", // an identifier is no string
        "Controls = <", // a collection where none belongs
        "Extra = (1 'zwei' [drei] {04})",
    };
    for (const QString& fault : faults) {
        QStringList faultLines{fault};
        // A collection fault gets its item lines with it, so the whole nested collection is
        // skipped and "innen" becomes no mark.
        if (fault.endsWith("<"))
            faultLines = QStringList{fault, "  item", "    Name = 'innen'", "  end>"};
        QString markLines;
        for (const QString& l : faultLines)
            markLines += "          " + l + "\r\n";
        const QString text = crlf({"object TFormular", "  Pages = <", "    item", "      Name = 'Seite 1'",
                                   "      Controls = <", "        item", "          Name = 'A'", "        end",
                                   "        item", "          Left = 5"})
            + markLines
            + crlf({"          Top = 6", "          Name = 'B'", "        end", "        item", "          Name = 'C'",
                    "        end>", "    end", "    item", "      Name = 'Seite 2'", "    end>", "end"});
        TFormular f;
        f.LoadFromText(text);
        ASSERT_EQ(f.PageCount(), 2) << fault.toStdString();
        const TFormularPage* p = f.Pages(0);
        ASSERT_EQ(p->TextmarkCount(), 3) << fault.toStdString();
        EXPECT_EQ(p->Textmarks(0)->Name, "A");
        const TTextmark* b = p->Textmarks(1);
        // A faulty Left line keeps the earlier value 5 instead of resetting it.
        EXPECT_EQ(b->Left, 5) << fault.toStdString();
        EXPECT_EQ(b->Top, 6) << fault.toStdString();
        EXPECT_EQ(b->Name, "B") << fault.toStdString();
        EXPECT_EQ(b->Alignment, taLeftJustify);
        EXPECT_FALSE(b->FixedText);
        // Faulty Font lines leave every font property at its default.
        EXPECT_EQ(b->Font, TFontDesc());
        EXPECT_EQ(p->Textmarks(2)->Name, "C");
        EXPECT_EQ(f.Pages(1)->Name, "Seite 2");
    }

    // Properties of the root and of a page that do not exist, and a nested
    // object, are skipped too.
    TFormular f;
    // The nested object's "Pages = 3" is skipped with the object and does not reach the form.
    f.LoadFromText(crlf({"object TFormular", "  Version = 1", "  Pages = <", "    item", "      Color = clRed",
                         "      Width = 100", "    end>", "  object Sub: TThing", "    Pages = 3", "  end", "end"}));
    ASSERT_EQ(f.PageCount(), 1);
    EXPECT_EQ(f.Pages(0)->Width, 100);
}

TEST(FormularStream, PicturesThatCannotBeShownKeepTheirBytes)
{
    // The picture data is a length byte, the tag and then the payload.
    auto data = [](const QByteArray& tag, const QByteArray& payload) { return char(tag.size()) + tag + payload; };
    const QByteArray cases[] = {
        data("TJPEGImage",
             QByteArray("\x05\x00\x00\x00"
                        "kaput",
                        9)), // undecodable JPEG
        data("TBitmap",
             QByteArray("\xFF\xFF\x00\x00"
                        "BM",
                        6)), // length beyond the data
        data("TMetafile",
             QByteArray("\xD7\xCD\xC6\x9A"
                        "wmf",
                        7)),
        data("TGIFImage", "GIF89a"),
        data("", ""), // a picture holder without graphic
        QByteArray("\x3F"
                   "short",
                   6), // tag length beyond the data
    };
    for (const QByteArray& bytes : cases) {
        TFormular f;
        TFormularPage* p = f.Pages(f.AddPage());
        p->Picture.SetData(bytes);
        addMark(p)->Name = "Danach";
        const QString text = f.SaveToText();

        TFormular back;
        back.LoadFromText(text);
        const TFormularPage* bp = back.Pages(0);
        // The bytes come back unchanged even though no image can be decoded from them. The mark
        // after the picture is still read, and the text is written the same way again.
        EXPECT_EQ(bp->Picture.Data(), bytes);
        EXPECT_TRUE(bp->Picture.Image().isNull());
        ASSERT_EQ(bp->TextmarkCount(), 1);
        EXPECT_EQ(bp->Textmarks(0)->Name, "Danach");
        EXPECT_EQ(back.SaveToText(), text);
    }
}

TEST(FormularStream, LoadReplacesTheContent)
{
    TFormular f;
    f.AddPage();
    f.AddPage();
    f.LoadFromText(crlf({"object TFormular", "  Pages = <", "    item", "      Name = 'Neu'", "    end>", "end"}));
    // Loading drops the two earlier pages instead of adding to them.
    ASSERT_EQ(f.PageCount(), 1);
    EXPECT_EQ(f.Pages(0)->Name, "Neu");
    f.LoadFromText("object TFormular\r\nend\r\n");
    // A definition without pages leaves no pages after loading.
    EXPECT_EQ(f.PageCount(), 0);
}

TEST(FormularStream, DefaultMarkFontIsWritten)
{
    TFormular f;
    addMark(f.Pages(f.AddPage()))->Name = "A";
    // Font lines are written even though the font was never changed.
    EXPECT_EQ(f.SaveToText(), oneMarkText({}, {"Name = 'A'"}));
}

// The stored text of a form record as every part of the program reads it: a
// form never designed (empty text) or one without pages is one empty page
// "Seite 1"; a designed one is read as it is; a broken one is refused.
TEST(FormularStream, StoredTextOfAFormNeverDesignedIsOneEmptyPage)
{
    TFormular designed;
    designed.Pages(designed.AddPage())->Name = "Vorderseite";
    designed.Pages(designed.AddPage())->Name = "Rückseite";
    TFormular none;
    const struct {
        QString text;
        QStringList pages;
    } cases[] = {
        {"", {"Seite 1"}},
        {"  \r\n ", {"Seite 1"}},
        {none.SaveToText(), {"Seite 1"}},
        {designed.SaveToText(), {"Vorderseite", "Rückseite"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        TFormular f;
        f.Pages(f.AddPage())->Name = "vorher";
        f.LoadFromStoredText(c.text);
        QStringList pages;
        for (int i = 0; i < f.PageCount(); ++i) {
            pages << f.Pages(i)->Name;
            // None of the resulting pages has any marks.
            EXPECT_EQ(f.Pages(i)->TextmarkCount(), 0);
        }
        EXPECT_EQ(pages, c.pages);
    }
    TFormular f;
    // A broken stored text throws EParserError instead of producing the default page.
    EXPECT_THROW(f.LoadFromStoredText("object kaputt"), EParserError);
}
