// The stored text of a form definition: an indented, line-based description
// of the root object TFormular with its properties, lists of sub-objects as
// collections ("< item ... end>") and binary data as hexadecimal. The writer
// produces exactly one layout, so that an unchanged definition is written
// back byte for byte; the reader accepts any property order, an object name
// in the header, decimal colours and character sets and strings joined
// across " +" lines.
#include "model/formular.h"
#include "model/hexdigits.h"
#include <QLocale>
#include <QStringView>
#include <array>
#include <limits>
#include <vector>

namespace blw {

// ---- Writing ----------------------------------------------------------------

namespace {

// Strings are cut so that no line carries more than 64 characters counted from where that line of
// the string starts. A string longer than this starts on its own line, one level deeper than its
// property.
constexpr int kStringLineLength = 64;
// Each line of binary data holds 32 bytes, which is 64 hexadecimal digits. Data of at least this
// size also starts on its own line instead of right after the brace.
constexpr int kBytesPerLine = 32;

// Collects the whole text in one QString. Lines end with CR LF and each indentation level is two
// spaces, so the same definition always gives the same characters.
class TextWriter {
public:
    // The reservation comes from the size estimate of the definition, so that large pictures do
    // not make the text grow many times.
    explicit TextWriter(qsizetype expected) { m_out.reserve(expected); }

    void ascii(const char* s) { m_out.append(QLatin1StringView(s)); }
    void ascii(QLatin1StringView s) { m_out.append(s); }
    void text(const QString& s) { m_out.append(s); }
    void ch(char c) { m_out.append(QLatin1Char(c)); }
    void number(qint64 n) { m_out.append(QString::number(n)); }
    void newLine() { m_out.append(QLatin1StringView("\r\n")); }
    void indent(int level)
    {
        for (int i = 0; i < level; ++i)
            m_out.append(QLatin1StringView("  "));
    }

    // Binary data as upper-case hexadecimal digits, kBytesPerLine bytes a
    // line; with lineStart (line break and indentation) before every line
    // when given. Written straight into the text with one resize.
    void hexLines(const QByteArray& data, QLatin1StringView lineStart)
    {
        // Example: 70 bytes give (70 + 31) / 32 = 3 lines. At level 3 the line start is CR LF plus
        // 8 spaces, 10 characters, so the text grows by 140 + 30 = 170. The resize assumes
        // WriteHexDigits writes two digits per byte and returns the position just past them.
        const qsizetype count = data.size();
        const qsizetype lines = (count + kBytesPerLine - 1) / kBytesPerLine;
        const qsizetype old = m_out.size();
        m_out.resize(old + 2 * count + lines * lineStart.size());
        // Points at the first newly added character. The loop writes through this pointer instead
        // of appending, so the text is sized only once.
        char16_t* w = reinterpret_cast<char16_t*>(m_out.data()) + old;
        const auto* b = reinterpret_cast<const uchar*>(data.constData());
        for (qsizetype pos = 0; pos < count; pos += kBytesPerLine) {
            // The line start is empty for data under 32 bytes, and then the digits follow the
            // brace directly.
            for (char c : lineStart)
                *w++ = char16_t(c);
            w = WriteHexDigits(b + pos, qMin<qsizetype>(kBytesPerLine, count - pos), w);
        }
    }

    // Moves the text out and leaves the writer empty, so write() is meant to run only once per
    // writer.
    QString take() { return std::move(m_out); }

private:
    QString m_out;
};

// A string as characters: a surrogate pair is one character numbered by its
// code point; a lone surrogate keeps its own number, so nothing is lost.
std::vector<char32_t> characters(const QString& s)
{
    std::vector<char32_t> out;
    // The UTF-16 length is an upper bound, because each surrogate pair becomes one character here.
    out.reserve(size_t(s.size()));
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        // A high surrogate is paired only when a low one follows inside the string; otherwise it
        // goes out alone through the else branch.
        if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
            out.push_back(QChar::surrogateToUcs4(c, s.at(i + 1)));
            ++i;
        } else {
            out.push_back(c.unicode());
        }
    }
    return out;
}

// Only characters from 32 to 127, except the single quote, go inside quotes. Control characters,
// the quote itself and anything beyond ASCII are written as #number.
bool isPlain(char32_t c)
{
    return c >= 32 && c != U'\'' && c <= 127;
}

// Writes the pages at level 3 inside the root's Pages collection at level 1, and each page's marks
// at level 5 inside its Controls collection. The item and end lines sit one level above the
// properties they enclose.
class DefinitionWriter {
public:
    // m_f is declared before m_w, so it is bound first. expectedSize uses the parameter anyway.
    explicit DefinitionWriter(const TFormular& f) : m_f(f), m_w(expectedSize(f)) { }

    QString write()
    {
        m_w.ascii("object TFormular");
        m_w.newLine();
        // A definition with no pages writes no Pages property at all. Reading it back yields no
        // pages either.
        if (m_f.PageCount() > 0) {
            begin(1, "Pages");
            m_w.ch('<');
            for (int i = 0; i < m_f.PageCount(); ++i)
                item(1, [&] { writePage(*m_f.Pages(i), 3); });
            // The closing '>' follows the last item's "end" on the same line, giving "end>".
            m_w.ch('>');
            m_w.newLine();
        }
        m_w.ascii("end");
        m_w.newLine();
        return m_w.take();
    }

private:
    // Only an estimate for the reservation, and an estimate that is too small just lets the text
    // grow. The sum is a 4096 base, plus two digits per picture byte, plus 12 characters per
    // 32-byte line for the break and indentation (10 are needed at page level), plus 512 per mark
    // and one more per page.
    static qsizetype expectedSize(const TFormular& f)
    {
        qsizetype n = 4096;
        for (int i = 0; i < f.PageCount(); ++i) {
            const qsizetype bytes = f.Pages(i)->Picture.Data().size();
            n += 2 * bytes + (bytes / kBytesPerLine + 1) * 12 + 512 * (f.Pages(i)->TextmarkCount() + 1);
        }
        return n;
    }

    void begin(int level, const char* name)
    {
        m_w.indent(level);
        m_w.ascii(name);
        m_w.ascii(" = ");
    }

    // One element of a collection written at level: item, its properties
    // (two levels deeper than the collection property), end.
    template <typename F>
    void item(int level, F&& properties)
    {
        // Each item begins with a line break, so the first one goes on the line after '<' and each
        // later one after the previous "end".
        m_w.newLine();
        m_w.indent(level + 1);
        m_w.ascii("item");
        m_w.newLine();
        properties();
        m_w.indent(level + 1);
        m_w.ascii("end");
    }

    void ident(int level, const char* name, QLatin1StringView value)
    {
        begin(level, name);
        m_w.ascii(value);
        m_w.newLine();
    }

    void integer(int level, const char* name, qint64 value)
    {
        begin(level, name);
        m_w.number(value);
        m_w.newLine();
    }

    void string(int level, const char* name, const QString& value)
    {
        begin(level, name);
        writeString(level, value);
        m_w.newLine();
    }

    // Quoted runs and #number characters follow each other with no separator. Example: Bob's has 5
    // characters, so it stays on the property line. The run 'Bob' stops at the quote, which is
    // written as #39, and then 's' follows, giving 'Bob'#39's'.
    void writeString(int level, const QString& value)
    {
        const std::vector<char32_t> s = characters(value);
        const size_t length = s.size();
        // An empty string is written as two quotes. writeFont calls this even for an empty font
        // name.
        if (length == 0) {
            m_w.ascii("''");
            return;
        }
        if (length > size_t(kStringLineLength)) {
            m_w.newLine();
            m_w.indent(level + 1);
        }
        size_t i = 0;
        size_t lineStart = 0;
        while (i < length) {
            bool lineFull = false;
            if (isPlain(s[i])) {
                m_w.ch('\'');
                do {
                    m_w.ch(char(s[i]));
                    ++i;
                } while (i < length && isPlain(s[i]) && i - lineStart < size_t(kStringLineLength));
                m_w.ch('\'');
            } else {
                m_w.ch('#');
                m_w.number(qint64(s[i]));
                ++i;
            }
            // A #number counts as one character toward the 64, however many digits it takes.
            // Example: 130 plain characters give lines of 64, 64 and 2, each joined to the next
            // with " +". A full line gets no " +" when nothing follows.
            lineFull = i - lineStart >= size_t(kStringLineLength);
            if (lineFull && i < length) {
                m_w.ascii(" +");
                m_w.newLine();
                m_w.indent(level + 1);
                lineStart = i;
            }
        }
    }

    void binary(int level, const char* name, const QByteArray& data)
    {
        begin(level, name);
        m_w.ch('{');
        // With 32 bytes or more every line of digits starts on a new line
        // one level deeper.
        QByteArray lineStart;
        // The digit lines are one level deeper than the property, and the closing brace follows
        // the last digit directly.
        if (data.size() >= kBytesPerLine)
            lineStart = "\r\n" + QByteArray(2 * (level + 1), ' ');
        m_w.hexLines(data, QLatin1StringView(lineStart));
        m_w.ch('}');
        m_w.newLine();
    }

    void writePage(const TFormularPage& page, int level)
    {
        // A page with an empty picture writes no Picture.Data. Reading it back then leaves the
        // picture of the newly added page as it was made.
        if (!page.Picture.IsEmpty())
            binary(level, "Picture.Data", page.Picture.Data());
        // Written both when true and when false, unlike the other flags.
        ident(level, "PrintBackPicture",
              page.PrintBackPicture ? QLatin1StringView("True") : QLatin1StringView("False"));
        if (!page.Name.isEmpty())
            string(level, "Name", page.Name);
        // Zero width or height is left out. The reader then keeps the value that AddPage gave the
        // page.
        if (page.Width != 0)
            integer(level, "Width", page.Width);
        if (page.Height != 0)
            integer(level, "Height", page.Height);
        // Only landscape is written; portrait is left out.
        if (page.Orientation == poLandscape)
            ident(level, "Orientation", QLatin1StringView("poLandscape"));
        if (page.TextmarkCount() > 0) {
            begin(level, "Controls");
            m_w.ch('<');
            for (int i = 0; i < page.TextmarkCount(); ++i)
                item(level, [&] { writeMark(*page.Textmarks(i), level + 2); });
            m_w.ch('>');
            m_w.newLine();
        }
    }

    void writeMark(const TTextmark& m, int level)
    {
        // Left justification is left out; only the other two alignments are named.
        if (m.Alignment == taRightJustify)
            ident(level, "Alignment", QLatin1StringView("taRightJustify"));
        else if (m.Alignment == taCenter)
            ident(level, "Alignment", QLatin1StringView("taCenter"));
        if (m.Left != 0)
            integer(level, "Left", m.Left);
        if (m.Top != 0)
            integer(level, "Top", m.Top);
        // 1 is the mark's default character count here, so only other counts are written.
        if (m.CharCount != 1)
            integer(level, "CharCount", m.CharCount);
        if (m.CharSpacing != 0)
            integer(level, "CharSpacing", m.CharSpacing);
        if (m.FixedText)
            ident(level, "FixedText", QLatin1StringView("True"));
        // Each mark writes its font, whatever its values.
        writeFont(m.Font, level);
        if (!m.Format.isEmpty())
            string(level, "Format", m.Format);
        if (!m.Name.isEmpty())
            string(level, "Name", m.Name);
        if (!m.Text.isEmpty())
            string(level, "Text", m.Text);
    }

    void writeFont(const TFontDesc& font, int level)
    {
        // An empty name means the character set has no identifier, so its number is written. The
        // reader accepts numbers from 0 to 255.
        const QString charset = CharsetToIdent(font.Charset);
        begin(level, "Font.Charset");
        if (charset.isEmpty())
            m_w.number(font.Charset);
        else
            m_w.text(charset);
        m_w.newLine();

        const QString color = ColorToIdent(font.Color);
        begin(level, "Font.Color");
        if (color.isEmpty())
            m_w.number(qint32(font.Color)); // unnamed colours as signed 32-bit numbers
        else
            m_w.text(color);
        m_w.newLine();

        integer(level, "Font.Height", font.Height);
        string(level, "Font.Name", font.Name);
        if (font.Orientation != 0)
            integer(level, "Font.Orientation", font.Orientation);
        // fpDefault is left out and the other two pitches are named.
        if (font.Pitch == fpVariable)
            ident(level, "Font.Pitch", QLatin1StringView("fpVariable"));
        else if (font.Pitch == fpFixed)
            ident(level, "Font.Pitch", QLatin1StringView("fpFixed"));

        // The styles go in a fixed order, bold, italic, underline, strikeout, separated by ", ". A
        // font with no style gives "[]".
        begin(level, "Font.Style");
        m_w.ch('[');
        const char* sep = "";
        const std::pair<TFontStyle, const char*> styles[] = {
            {fsBold, "fsBold"}, {fsItalic, "fsItalic"}, {fsUnderline, "fsUnderline"}, {fsStrikeOut, "fsStrikeOut"}};
        for (const auto& [flag, name] : styles)
            if (font.Style.testFlag(flag)) {
                m_w.ascii(sep);
                m_w.ascii(name);
                sep = ", ";
            }
        m_w.ch(']');
        m_w.newLine();
    }

    const TFormular& m_f;
    TextWriter m_w;
};

} // namespace

QString TFormular::SaveToText() const
{
    return DefinitionWriter(*this).write();
}

// ---- Reading ----------------------------------------------------------------

namespace {

// Caps the recursion of nested objects, properties, lists and collections. Deeper text is rejected
// with an error instead of running the stack out.
constexpr int kMaxNesting = 64;

struct Prop;
struct Item;

// A value as the text gives it, before it is applied to an object.
struct Value {
    enum Kind { Integer, Float, Ident, String, Binary, Set, List, Collection };
    Kind kind = Integer;
    qint64 integer = 0;
    bool overflow = false; // an integer beyond 64 bits
    QString text; // identifier or string
    QByteArray bytes;
    QStringList members; // set members as written
    std::vector<Item> items;
};

struct Prop {
    QString name;
    Value value;
};

struct Item {
    std::vector<Prop> props;
};

enum class Tok { End, Symbol, String, Integer, Float, Char };

// Reads tokens straight from the UTF-16 of the given string, which must outlive the lexer. The
// constructor reads the first token, so kind and its fields always describe the token not yet
// consumed.
class Lexer {
public:
    Lexer(const QString& text) : m_p(reinterpret_cast<const char16_t*>(text.constData())), m_end(m_p + text.size())
    {
        next();
    }

    Tok kind = Tok::End;
    QString text; // identifier or string value
    qint64 integer = 0;
    bool overflow = false;
    char16_t ch = 0; // the character of a Char token

    void next()
    {
        // The line of the previous token is kept so that an error at the end of the text can point
        // back to it.
        m_prevLine = m_tokenLine;
        skipBlanks();
        m_tokenLine = m_line;
        if (m_p >= m_end) {
            kind = Tok::End;
            return;
        }
        const char16_t c = *m_p;
        if (isIdentStart(c))
            readIdent();
        else if (c == u'\'' || c == u'#')
            readString();
        else if (isDigit(c) || (c == u'-' && m_p + 1 < m_end && isDigit(m_p[1])))
            readNumber();
        else if (c == u'$' && m_p + 1 < m_end && hexValue(m_p[1]) >= 0)
            readHexNumber();
        else {
            // skipBlanks stops at a NUL character, so NUL arrives here and is rejected. Any other
            // character becomes a one-character token.
            if (c == 0)
                error(QStringLiteral("Ungültiges Zeichen"));
            kind = Tok::Char;
            ch = c;
            ++m_p;
        }
    }

    bool isChar(char16_t c) const { return kind == Tok::Char && ch == c; }
    // Keywords and identifiers compare without regard to case, so END and End both close an
    // object.
    bool isSymbol(QLatin1StringView word) const
    {
        return kind == Tok::Symbol && text.compare(word, Qt::CaseInsensitive) == 0;
    }

    // Example: when the text ends right after "Name =", the current token is End. The error then
    // reports the line of the '=' instead of a line past the last one read.
    [[noreturn]] void error(const QString& message) const
    {
        // At the end of the text the fault lies on the last line read.
        throw EParserError(message, kind == Tok::End && m_p >= m_end ? m_prevLine : m_tokenLine);
    }

    void expectChar(char16_t c)
    {
        if (!isChar(c))
            error(QStringLiteral("'%1' erwartet").arg(QChar(c)));
        next();
    }

    void expectSymbol(QLatin1StringView word)
    {
        if (!isSymbol(word))
            error(QStringLiteral("'%1' erwartet").arg(word));
        next();
    }

    QString identifier()
    {
        if (kind != Tok::Symbol)
            error(QStringLiteral("Bezeichner erwartet"));
        // The token text is moved out, since next() overwrites it anyway.
        QString s = std::move(text);
        next();
        return s;
    }

    // The hexadecimal digits after "{" up to "}"; the current token is the "{".
    // The bytes are written into room for all the text that is left and
    // cut to their number at the end: that saves looking for the "}"
    // beforehand, and the room not written to is never touched.
    QByteArray binary()
    {
        // m_p already stands past the '{', because the Char token consumed it. q advances only as
        // far as the digits that ReadHexDigits reads.
        const char16_t* q = m_p;
        // Two digits make one byte, so half the remaining characters is enough room for any number
        // of bytes.
        QByteArray out((m_end - m_p) / 2, Qt::Uninitialized);
        int lineBreaks = 0;
        out.resize(ReadHexDigits(q, m_end, out.data(), lineBreaks));
        // The digits ran to the end of the text with no closing brace.
        if (q >= m_end)
            error(QStringLiteral("Ungültiger Binärwert"));
        m_line += lineBreaks;
        // Reading stopped at something other than '}'. The line is moved forward by the breaks
        // already crossed, so the error points at the bad character.
        if (*q != u'}') {
            m_tokenLine = m_line;
            error(QStringLiteral("Ungültiger Binärwert"));
        }
        // Releases the room that went unused, which can be most of the rest of the text.
        out.squeeze();
        m_p = q + 1;
        next();
        return out;
    }

private:
    static bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
    static bool isIdentStart(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; }
    static bool isIdentChar(char16_t c) { return isIdentStart(c) || isDigit(c); }
    static int hexValue(char16_t c)
    {
        // Built once on first use. Digits and both cases of A to F map to their values, everything
        // else to -1.
        static const std::array<qint8, 128> table = [] {
            std::array<qint8, 128> t{};
            t.fill(-1);
            for (int i = 0; i < 10; ++i)
                t['0' + i] = qint8(i);
            for (int i = 0; i < 6; ++i)
                t['A' + i] = t['a' + i] = qint8(10 + i);
            return t;
        }();
        return c < 128 ? table[c] : -1;
    }

    void skipBlanks()
    {
        while (m_p < m_end && *m_p <= u' ' && *m_p != 0) {
            // CR LF counts as one line break, and so does a lone CR or a lone LF. Any character up
            // to the space, except NUL, is blank.
            if (*m_p == u'\n' || (*m_p == u'\r' && (m_p + 1 >= m_end || m_p[1] != u'\n')))
                ++m_line;
            ++m_p;
        }
    }

    void readIdent()
    {
        const char16_t* start = m_p;
        while (m_p < m_end && isIdentChar(*m_p))
            ++m_p;
        text = QString(reinterpret_cast<const QChar*>(start), m_p - start);
        kind = Tok::Symbol;
    }

    // Digits of the given base into a number; overflow beyond 64 bits is
    // marked, not wrapped.
    static void accumulate(quint64& value, bool& overflow, int digit, int base)
    {
        // Tests before multiplying, because value * base + digit fits exactly when value is at
        // most (max - digit) / base. Example in base 10: 1844674407370955161 followed by 6
        // overflows, since (max - 6) / 10 is ...160. Followed by 5 it fits and gives the maximum.
        // After an overflow the value stops growing but digits are still consumed.
        if (value > (std::numeric_limits<quint64>::max() - quint64(digit)) / quint64(base))
            overflow = true;
        else
            value = value * quint64(base) + quint64(digit);
    }

    void setInteger(bool negative, quint64 magnitude, bool over)
    {
        kind = Tok::Integer;
        // A negative number may reach one more than the largest qint64. 0 - magnitude is computed
        // unsigned, so a magnitude of 2^63 becomes the smallest qint64.
        overflow = over || magnitude > quint64(std::numeric_limits<qint64>::max()) + (negative ? 1u : 0u);
        integer = overflow ? 0 : (negative ? qint64(0 - magnitude) : qint64(magnitude));
    }

    void readNumber()
    {
        const char16_t* start = m_p;
        const bool negative = *m_p == u'-';
        if (negative)
            ++m_p;
        quint64 value = 0;
        bool over = false;
        while (m_p < m_end && isDigit(*m_p))
            accumulate(value, over, *m_p++ - u'0', 10);
        bool isFloat = false;
        // Any digits, points, exponent letters or signs after the integer digits make it a
        // floating-point value. The C locale then checks the whole span, so a span such as 12-3 is
        // an error rather than two tokens.
        while (m_p < m_end
               && (isDigit(*m_p) || *m_p == u'.' || *m_p == u'e' || *m_p == u'E' || *m_p == u'+' || *m_p == u'-')) {
            ++m_p;
            isFloat = true;
        }
        if (!isFloat) {
            setInteger(negative, value, over);
            return;
        }
        bool ok = false;
        QLocale::c().toDouble(QStringView(start, m_p - start), &ok);
        if (!ok)
            error(QStringLiteral("Ungültige Zahl"));
        if (m_p < m_end && QStringView(u"cCdDsSfF").contains(QChar(*m_p)))
            ++m_p; // type suffix of a floating-point value
        kind = Tok::Float;
    }

    void readHexNumber()
    {
        ++m_p; // '$'
        quint64 value = 0;
        bool over = false;
        while (m_p < m_end && hexValue(*m_p) >= 0)
            accumulate(value, over, hexValue(*m_p++), 16);
        // $FFFFFFFF style constants are bit patterns.
        kind = Tok::Integer;
        overflow = over;
        integer = over ? 0 : qint64(value);
    }

    // Quoted pieces and #nnn characters that follow each other directly.
    void readString()
    {
        // Pieces join as long as they directly touch. 'a'#13'b' is one token, while a blank after
        // a piece ends the token.
        text.clear();
        while (m_p < m_end) {
            if (*m_p == u'#') {
                ++m_p;
                quint64 code = 0;
                bool over = false;
                const char16_t* digits = m_p;
                if (m_p < m_end && *m_p == u'$') {
                    ++m_p;
                    digits = m_p;
                    while (m_p < m_end && hexValue(*m_p) >= 0)
                        accumulate(code, over, hexValue(*m_p++), 16);
                } else {
                    while (m_p < m_end && isDigit(*m_p))
                        accumulate(code, over, *m_p++ - u'0', 10);
                }
                // Either radix needs at least one digit, and the code must lie within Unicode. A
                // lone surrogate number such as #55296 is accepted, matching what the writer
                // emits.
                if (m_p == digits || over || code > 0x10FFFF)
                    error(QStringLiteral("Ungültige Zeichenkette"));
                // Codes beyond 0xFFFF become a surrogate pair of two UTF-16 units.
                if (code > 0xFFFF)
                    text.append(QChar::fromUcs4(char32_t(code)));
                else
                    text.append(QChar(char16_t(code)));
            } else if (*m_p == u'\'') {
                ++m_p;
                const char16_t* run = m_p;
                for (;;) {
                    // A quoted piece must close on its own line. Longer strings are joined with
                    // '+' instead.
                    if (m_p >= m_end || *m_p == u'\r' || *m_p == u'\n')
                        error(QStringLiteral("Ungültige Zeichenkette"));
                    if (*m_p == u'\'') {
                        text.append(QStringView(run, m_p - run));
                        ++m_p;
                        // The run restarts at the second quote, so that quote opens the next
                        // appended piece. Example: 'it''s' appends "it", then "'s", giving it's.
                        if (m_p < m_end && *m_p == u'\'') { // '' stands for one quote
                            run = m_p;
                            ++m_p;
                            continue;
                        }
                        break;
                    }
                    ++m_p;
                }
            } else {
                break;
            }
        }
        kind = Tok::String;
    }

    const char16_t* m_p;
    const char16_t* m_end;
    int m_line = 1;
    int m_tokenLine = 1;
    int m_prevLine = 1;
};

// Builds a tree of Prop, Item and Value by recursive descent over the tokens. Every error throws,
// so a parse either returns the whole tree or nothing.
class Parser {
public:
    explicit Parser(const QString& text) : m_lex(text) { }

    // The properties of the root object.
    std::vector<Prop> parse()
    {
        std::vector<Prop> props = object(0);
        // Anything after the root object's "end" is an error, even another object.
        if (m_lex.kind != Tok::End)
            m_lex.error(QStringLiteral("Textende erwartet"));
        return props;
    }

private:
    static bool isObjectWord(const Lexer& l)
    {
        return l.isSymbol(QLatin1StringView("object")) || l.isSymbol(QLatin1StringView("inherited"))
            || l.isSymbol(QLatin1StringView("inline"));
    }

    void enter(int depth)
    {
        if (depth > kMaxNesting)
            m_lex.error(QStringLiteral("Zu tief verschachtelt"));
    }

    // "object" [name ":"] class ["[" index "]"], properties and nested
    // objects, "end". Nested objects belong to no part of a form and are
    // read over.
    std::vector<Prop> object(int depth)
    {
        enter(depth);
        if (!isObjectWord(m_lex))
            m_lex.error(QStringLiteral("'object' erwartet"));
        m_lex.next();
        // The object's name and class, and an optional index, are read only to check the syntax
        // and are then dropped.
        m_lex.identifier();
        if (m_lex.isChar(u':')) {
            m_lex.next();
            m_lex.identifier();
        }
        if (m_lex.isChar(u'[')) {
            m_lex.next();
            integerToken();
            m_lex.expectChar(u']');
        }
        std::vector<Prop> props;
        while (!m_lex.isSymbol(QLatin1StringView("end"))) {
            if (m_lex.kind == Tok::End)
                m_lex.error(QStringLiteral("'end' erwartet"));
            // Nested objects are parsed in full, so their syntax errors still stop the load, but
            // their properties are thrown away.
            if (isObjectWord(m_lex))
                object(depth + 1);
            else
                props.push_back(property(depth));
        }
        m_lex.next();
        return props;
    }

    void integerToken()
    {
        if (m_lex.kind != Tok::Integer)
            m_lex.error(QStringLiteral("Ganze Zahl erwartet"));
        m_lex.next();
    }

    Prop property(int depth)
    {
        Prop p;
        p.name = m_lex.identifier();
        // Dotted names are joined into one, so Font.Name arrives as a single property name.
        while (m_lex.isChar(u'.')) {
            m_lex.next();
            p.name += QLatin1Char('.') + m_lex.identifier();
        }
        m_lex.expectChar(u'=');
        p.value = value(depth + 1);
        return p;
    }

    Value value(int depth)
    {
        enter(depth);
        Value v;
        switch (m_lex.kind) {
        case Tok::Integer:
            v.kind = Value::Integer;
            v.integer = m_lex.integer;
            v.overflow = m_lex.overflow;
            m_lex.next();
            return v;
        case Tok::Float:
            v.kind = Value::Float;
            m_lex.next();
            return v;
        case Tok::Symbol:
            v.kind = Value::Ident;
            v.text = m_lex.identifier();
            return v;
        case Tok::String:
            v.kind = Value::String;
            v.text = std::move(m_lex.text);
            m_lex.next();
            // Joins the " +" continuation lines that the writer produces for long strings. Only a
            // string may follow the plus.
            while (m_lex.isChar(u'+')) {
                m_lex.next();
                if (m_lex.kind != Tok::String)
                    m_lex.error(QStringLiteral("Zeichenkette erwartet"));
                v.text += m_lex.text;
                m_lex.next();
            }
            return v;
        // Single-character tokens are decided by the second switch. End of text cannot begin a
        // value.
        case Tok::Char:
            break;
        case Tok::End:
            m_lex.error(QStringLiteral("Ungültiger Eigenschaftswert"));
        }
        switch (m_lex.ch) {
        case u'[':
            v.kind = Value::Set;
            m_lex.next();
            if (!m_lex.isChar(u']')) {
                for (;;) {
                    // Identifiers are kept as written. A number is kept as an empty member, so
                    // setStyle rejects the whole set.
                    if (m_lex.kind == Tok::Symbol)
                        v.members.append(m_lex.text);
                    else if (m_lex.kind == Tok::Integer)
                        v.members.append(QString()); // numbers are no members of our sets
                    else
                        m_lex.error(QStringLiteral("Bezeichner erwartet"));
                    m_lex.next();
                    if (m_lex.isChar(u']'))
                        break;
                    m_lex.expectChar(u',');
                }
            }
            m_lex.next();
            return v;
        case u'(':
            v.kind = Value::List;
            m_lex.next();
            // List elements are parsed for their syntax and then dropped. Each level deeper counts
            // toward the nesting limit.
            while (!m_lex.isChar(u')'))
                value(depth + 1);
            m_lex.next();
            return v;
        case u'{':
            v.kind = Value::Binary;
            v.bytes = m_lex.binary();
            return v;
        case u'<':
            v.kind = Value::Collection;
            m_lex.next();
            // Each element is "item", an optional [index] that is dropped, its properties, and
            // "end". An empty "<>" gives a collection with no items.
            while (!m_lex.isChar(u'>')) {
                m_lex.expectSymbol(QLatin1StringView("item"));
                if (m_lex.isChar(u'[')) {
                    m_lex.next();
                    integerToken();
                    m_lex.expectChar(u']');
                }
                Item item;
                while (!m_lex.isSymbol(QLatin1StringView("end"))) {
                    if (m_lex.kind == Tok::End)
                        m_lex.error(QStringLiteral("'end' erwartet"));
                    item.props.push_back(property(depth + 1));
                }
                m_lex.next();
                v.items.push_back(std::move(item));
            }
            m_lex.next();
            return v;
        default:
            m_lex.error(QStringLiteral("Ungültiger Eigenschaftswert"));
        }
    }

    Lexer m_lex;
};

// ---- Applying the values ----------------------------------------------------
//
// A property that the objects do not have, or whose value is of the wrong
// kind, is skipped; reading goes on with the next line, so that no later
// mark or page is lost.

bool is(const Prop& p, const char* name)
{
    // Compares the whole name without regard to case, so "font.name" matches "Font.Name" but a
    // prefix does not.
    return p.name.compare(QLatin1StringView(name), Qt::CaseInsensitive) == 0;
}

bool isIdent(const Value& v, const char* ident)
{
    return v.kind == Value::Ident && v.text.compare(QLatin1StringView(ident), Qt::CaseInsensitive) == 0;
}

// Returns nothing for a value of another kind, an overflowing integer, or one outside low..high.
// Callers then leave their target unchanged.
std::optional<qint64> integerIn(const Value& v, qint64 low, qint64 high)
{
    if (v.kind != Value::Integer || v.overflow || v.integer < low || v.integer > high)
        return std::nullopt;
    return v.integer;
}

// Numbers outside the 32-bit range are ignored, so the field keeps its previous value.
void setInt(int& target, const Value& v)
{
    if (auto n = integerIn(v, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()))
        target = int(*n);
}

// Any identifier other than True or False, or any other kind of value, leaves the flag as it was.
void setBool(bool& target, const Value& v)
{
    if (isIdent(v, "True"))
        target = true;
    else if (isIdent(v, "False"))
        target = false;
}

void setString(QString& target, const Value& v)
{
    if (v.kind == Value::String)
        target = v.text;
}

// Builds the whole set before assigning it. One unknown member discards it all and keeps the old
// style, while "[]" clears every style.
void setStyle(TFontStyles& target, const Value& v)
{
    if (v.kind != Value::Set)
        return;
    TFontStyles style;
    for (const QString& m : v.members) {
        if (m.compare(QLatin1StringView("fsBold"), Qt::CaseInsensitive) == 0)
            style |= fsBold;
        else if (m.compare(QLatin1StringView("fsItalic"), Qt::CaseInsensitive) == 0)
            style |= fsItalic;
        else if (m.compare(QLatin1StringView("fsUnderline"), Qt::CaseInsensitive) == 0)
            style |= fsUnderline;
        else if (m.compare(QLatin1StringView("fsStrikeOut"), Qt::CaseInsensitive) == 0)
            style |= fsStrikeOut;
        else
            return;
    }
    target = style;
}

void applyFont(TFontDesc& font, const Prop& p)
{
    const Value& v = p.value;
    if (is(p, "Font.Charset")) {
        if (v.kind == Value::Ident) {
            if (auto c = IdentToCharset(v.text))
                font.Charset = *c;
        } else if (auto n = integerIn(v, 0, 255)) {
            font.Charset = TFontCharset(*n);
        }
    } else if (is(p, "Font.Color")) {
        if (v.kind == Value::Ident) {
            if (auto c = IdentToColor(v.text))
                font.Color = *c;
        } else if (auto n = integerIn(v, std::numeric_limits<qint32>::min(), std::numeric_limits<quint32>::max())) {
            font.Color = TColor(quint32(*n));
        }
    } else if (is(p, "Font.Height")) {
        setInt(font.Height, v);
    } else if (is(p, "Font.Name")) {
        setString(font.Name, v);
    } else if (is(p, "Font.Orientation")) {
        setInt(font.Orientation, v);
    } else if (is(p, "Font.Pitch")) {
        // An unknown pitch identifier leaves the pitch unchanged.
        if (isIdent(v, "fpDefault"))
            font.Pitch = fpDefault;
        else if (isIdent(v, "fpVariable"))
            font.Pitch = fpVariable;
        else if (isIdent(v, "fpFixed"))
            font.Pitch = fpFixed;
    } else if (is(p, "Font.Style")) {
        setStyle(font.Style, v);
    }
}

// Properties apply in text order, so when a name appears twice the later value wins.
void applyMark(TTextmark& m, const std::vector<Prop>& props)
{
    for (const Prop& p : props) {
        const Value& v = p.value;
        if (is(p, "Alignment")) {
            if (isIdent(v, "taLeftJustify"))
                m.Alignment = taLeftJustify;
            else if (isIdent(v, "taRightJustify"))
                m.Alignment = taRightJustify;
            else if (isIdent(v, "taCenter"))
                m.Alignment = taCenter;
        } else if (is(p, "Left")) {
            setInt(m.Left, v);
        } else if (is(p, "Top")) {
            setInt(m.Top, v);
        } else if (is(p, "CharCount")) {
            setInt(m.CharCount, v);
        } else if (is(p, "CharSpacing")) {
            setInt(m.CharSpacing, v);
        } else if (is(p, "FixedText")) {
            setBool(m.FixedText, v);
        } else if (p.name.startsWith(QLatin1StringView("Font."), Qt::CaseInsensitive)) {
            applyFont(m.Font, p);
        } else if (is(p, "Format")) {
            setString(m.Format, v);
        } else if (is(p, "Name")) {
            setString(m.Name, v);
        } else if (is(p, "Text")) {
            setString(m.Text, v);
        }
    }
}

void applyPage(TFormularPage& page, const std::vector<Prop>& props)
{
    for (const Prop& p : props) {
        const Value& v = p.value;
        if (is(p, "Picture.Data")) {
            // Kept as it is, whatever it holds; decoding happens on display.
            if (v.kind == Value::Binary)
                page.Picture.SetData(v.bytes);
        } else if (is(p, "PrintBackPicture")) {
            setBool(page.PrintBackPicture, v);
        } else if (is(p, "Name")) {
            setString(page.Name, v);
        } else if (is(p, "Width")) {
            setInt(page.Width, v);
        } else if (is(p, "Height")) {
            setInt(page.Height, v);
        } else if (is(p, "Orientation")) {
            if (isIdent(v, "poPortrait"))
                page.Orientation = poPortrait;
            else if (isIdent(v, "poLandscape"))
                page.Orientation = poLandscape;
        } else if (is(p, "Controls") && v.kind == Value::Collection) {
            page.ClearTextmarks();
            for (const Item& item : v.items)
                applyMark(*page.Textmarks(page.AddTextmark()), item.props);
        }
    }
}

} // namespace

void TFormular::LoadFromText(const QString& text)
{
    // The whole text is parsed before the definition is touched. A syntax error throws and leaves
    // the pages as they were.
    const std::vector<Prop> root = Parser(text).parse(); // throws before anything changes
    ClearPages();
    for (const Prop& p : root) {
        // Other root properties are ignored. A later Pages collection replaces an earlier one, and
        // a root without one leaves the definition with no pages.
        if (is(p, "Pages") && p.value.kind == Value::Collection) {
            ClearPages();
            for (const Item& item : p.value.items)
                applyPage(*Pages(AddPage()), item.props);
        }
    }
}

void TFormular::LoadFromStoredText(const QString& text)
{
    // Blank stored text means an empty definition rather than a syntax error.
    if (text.trimmed().isEmpty())
        ClearPages();
    else
        LoadFromText(text);
    // Ensures there is always at least one page, even when the text held none. This point is not
    // reached when LoadFromText throws.
    if (PageCount() == 0)
        Pages(AddPage())->Name = QStringLiteral("Seite 1");
}

} // namespace blw
