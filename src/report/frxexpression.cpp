/*
 * Parses and evaluates the bracketed expressions of report texts. EvaluateExpression first offers
 * the whole text to the context's OnGetValue callback. Otherwise Parser builds a syntax tree by
 * recursive descent: relations, then additive, then multiplicative, then unary, then primary
 * operands. Evaluator then walks that tree, resolving names through the callback before the
 * built-in names. Failures inside travel as Failure and are wrapped, together with the expression
 * text, into EfrxExpressionError. A Budget shared by an expression and every "[...]" nested in it
 * caps nesting depth and operator count. ExpandExpressions replaces each "[...]" in a text with
 * the formatted result.
 */
#include "frxexpression.h"
#include "formatfloat.h"
#include <QHash>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace blw {

// Keeps messages short. A 100-character expression is cut to its first 80 UTF-16 units plus " …".
// The cut steps back one unit when the 80th unit is a high surrogate, so a surrogate pair is never
// split.
QString ExpressionExcerpt(const QString& expression)
{
    constexpr int kShown = 80;
    if (expression.size() <= kShown)
        return expression;
    int cut = kShown;
    if (expression[cut - 1].isHighSurrogate())
        --cut;
    return expression.left(cut) + QStringLiteral(" …");
}

// The message shows the excerpt, while the full expression and the bare reason are kept
// separately.
EfrxExpressionError::EfrxExpressionError(const QString& expression, const QString& reason)
    : nvx::Exception(QStringLiteral("Fehler im Ausdruck \"[%1]\": %2").arg(ExpressionExcerpt(expression), reason)),
      m_expression(expression), m_reason(reason)
{ }

namespace {

// A failure inside an expression; the caller adds the expression's text.
struct Failure {
    QString reason;
};

// Being [[noreturn]] lets helpers such as numericOf and primary end with a call to fail instead of
// a return.
[[noreturn]] void fail(const QString& reason)
{
    throw Failure{reason};
}

// ---------------------------------------------------------------------------
// Syntax tree

struct Node {
    enum Kind { Constant, Field, Name, Bracket, Unary, Binary, Call };
    Kind kind;
    QString text; // Field/Name: the name; Bracket: the raw text; Unary/Binary: operator; Call: function
    TfrxValue value; // Constant
    // Children: Bracket holds one (the tree of its text), Unary one, Binary two (left then right),
    // and Call its arguments in order.
    std::vector<std::unique_ptr<Node>> args;
};
using NodePtr = std::unique_ptr<Node>;

NodePtr makeNode(Node::Kind kind, const QString& text = {})
{
    auto n = std::make_unique<Node>();
    n->kind = kind;
    n->text = text;
    return n;
}

bool isNameStart(QChar c)
{
    return c.isLetter() || c == '_';
}

// "#" counts as a name character so that "Page#" and "TotalPages#" read as one name. It may not
// start a name, and neither may a digit.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == '_' || c == '#';
}

// What a whole expression may spend, shared by the expressions nested in it
// as "[...]", so that nesting cannot multiply the limits.
struct Budget {
    // depth counts factor levels currently open; operators counts every binary node built so far.
    int depth = 0;
    int operators = 0;
};

class Parser {
public:
    // The parser keeps a reference to the text, so the text must outlive parsing. Nested parsers
    // read the text owned by their Bracket node.
    Parser(const QString& s, Budget& budget) : s(s), budget(budget) { }

    // The whole input must be consumed. Leftovers are reported with up to 10 of their characters
    // and a 1-based position.
    NodePtr parseAll()
    {
        skip();
        if (atEnd())
            fail(QStringLiteral("Der Ausdruck ist leer."));
        NodePtr n = relation();
        skip();
        if (!atEnd())
            fail(QStringLiteral("Unerwartetes \"%1\" an Stelle %2.").arg(s.mid(pos, 10)).arg(pos + 1));
        return n;
    }

private:
    const QString& s;
    int pos = 0;
    Budget& budget;

    // Keeps a pathological formula from exhausting the stack.
    struct Nesting {
        // Increments on entry and decrements in the destructor, which also runs while a Failure
        // unwinds. The counter therefore stays balanced for the shared Budget.
        explicit Nesting(int& depth) : depth(depth)
        {
            if (++depth > 200)
                fail(QStringLiteral("Der Ausdruck ist zu tief verschachtelt."));
        }
        ~Nesting() { --depth; }
        int& depth;
    };

    bool atEnd() const { return pos >= s.size(); }
    // Past the end this yields a null QChar, which matches no digit, letter or operator, so every
    // lookahead stops cleanly.
    QChar peek(int ahead = 0) const { return pos + ahead < s.size() ? s[pos + ahead] : QChar(); }

    void skip()
    {
        while (!atEnd() && s[pos].isSpace())
            ++pos;
    }

    // The keyword at the current position (lower case) without consuming it.
    QString peekWord() const
    {
        // Reads the full run of name characters, so that "order" is not mistaken for the keyword
        // "or".
        int k = pos;
        while (k < s.size() && isNameChar(s[k]))
            ++k;
        return s.mid(pos, k - pos).toLower();
    }

    bool acceptWord(const QString& word)
    {
        skip();
        // "ORx" yields "orx", which fails the comparison. A keyword match is case-insensitive
        // because peekWord lowers the word.
        if (!isNameStart(peek()) || peekWord() != word)
            return false;
        pos += word.size();
        return true;
    }

    NodePtr binary(const QString& op, NodePtr l, NodePtr r)
    {
        // a long chain of operators makes a deep tree as well
        if (++budget.operators > 2000)
            fail(QStringLiteral("Der Ausdruck ist zu lang."));
        NodePtr n = makeNode(Node::Binary, op);
        n->args.push_back(std::move(l));
        n->args.push_back(std::move(r));
        return n;
    }

    // Lowest precedence level, left-associative, so "a < b < c" is "(a < b) < c". The
    // two-character operators are tested before "<", ">" and "=" so that "<=" is not split.
    NodePtr relation()
    {
        NodePtr l = simple();
        for (;;) {
            skip();
            QString op;
            if (peek() == '<' && peek(1) == '>')
                op = "<>";
            else if (peek() == '<' && peek(1) == '=')
                op = "<=";
            else if (peek() == '>' && peek(1) == '=')
                op = ">=";
            else if (peek() == '<' || peek() == '>' || peek() == '=')
                op = QString(peek());
            else
                return l;
            pos += op.size();
            // Because "or" binds tighter than "=", "a = 1 or b = 2" parses as "(a = (1 or b)) =
            // 2". Separate comparisons need parentheses.
            l = binary(op, std::move(l), simple());
        }
    }

    // Additive level: "+", "-", "or" and "xor", all left-associative.
    NodePtr simple()
    {
        NodePtr l = term();
        for (;;) {
            skip();
            if (peek() == '+' || peek() == '-') {
                const QString op(peek());
                ++pos;
                l = binary(op, std::move(l), term());
            } else if (acceptWord("or")) {
                l = binary("or", std::move(l), term());
            } else if (acceptWord("xor")) {
                l = binary("xor", std::move(l), term());
            } else {
                return l;
            }
        }
    }

    // Multiplicative level: "*", "/", "div", "mod" and "and". Since "and" sits here, it binds
    // tighter than "or".
    NodePtr term()
    {
        NodePtr l = factor();
        for (;;) {
            skip();
            if (peek() == '*' || peek() == '/') {
                const QString op(peek());
                ++pos;
                l = binary(op, std::move(l), factor());
            } else if (acceptWord("div")) {
                l = binary("div", std::move(l), factor());
            } else if (acceptWord("mod")) {
                l = binary("mod", std::move(l), factor());
            } else if (acceptWord("and")) {
                l = binary("and", std::move(l), factor());
            } else {
                return l;
            }
        }
    }

    // Unary level. Unary operators apply to a single factor, so "-2*3" is "(-2)*3" and "not a = b"
    // is "(not a) = b". Every parenthesised or nested operand passes through here, so the depth
    // guard covers all recursion.
    NodePtr factor()
    {
        const Nesting nesting(budget.depth);
        skip();
        QString op;
        if (acceptWord("not"))
            op = "not";
        else if (peek() == '-' || peek() == '+')
            op = QString(s[pos++]);
        if (op.isEmpty())
            return primary();
        NodePtr n = makeNode(Node::Unary, op);
        n->args.push_back(factor());
        return n;
    }

    NodePtr primary()
    {
        skip();
        if (atEnd())
            fail(QStringLiteral("Der Ausdruck endet unerwartet."));
        const QChar c = peek();
        // ".5" is accepted as a number, but a trailing "." with no digit after it is not consumed.
        if (c.isDigit() || (c == '.' && peek(1).isDigit()))
            return number();
        if (c == '\'' || c == '"')
            return string();
        // At the start of an operand, "<" can only open a field reference "<...>"; comparison
        // operators appear only after an operand.
        if (c == '<')
            return field();
        if (c == '(') {
            ++pos;
            NodePtr n = relation();
            expect(')');
            return n;
        }
        // The nested text is parsed now with the same budget, so its syntax errors surface before
        // evaluation. The raw text is kept for a later OnGetValue lookup.
        if (c == '[') {
            const int close = FindClosingBracket(s, pos);
            if (close < 0)
                fail(QStringLiteral("Zu \"[\" an Stelle %1 fehlt \"]\".").arg(pos + 1));
            NodePtr n = makeNode(Node::Bracket, s.mid(pos + 1, close - pos - 1));
            Parser inner(n->text, budget);
            n->args.push_back(inner.parseAll());
            pos = close + 1;
            return n;
        }
        if (isNameStart(c))
            return name();
        fail(QStringLiteral("Unerwartetes Zeichen \"%1\" an Stelle %2.").arg(c).arg(pos + 1));
    }

    void expect(QChar c)
    {
        skip();
        if (peek() != c)
            fail(atEnd() ? QStringLiteral("\"%1\" fehlt am Ende.").arg(c)
                         : QStringLiteral("\"%1\" erwartet an Stelle %2.").arg(c).arg(pos + 1));
        ++pos;
    }

    // An integer literal becomes a qint64. When toLongLong rejects it, as for
    // "99999999999999999999", it falls back to a double. An "e" without digits after it, as in
    // "1e", is left unread.
    NodePtr number()
    {
        const int start = pos;
        bool isFloat = false;
        while (peek().isDigit())
            ++pos;
        if (peek() == '.' && peek(1).isDigit()) {
            isFloat = true;
            ++pos;
            while (peek().isDigit())
                ++pos;
        }
        if ((peek() == 'e' || peek() == 'E')
            && (peek(1).isDigit() || ((peek(1) == '+' || peek(1) == '-') && peek(2).isDigit()))) {
            isFloat = true;
            pos += 2;
            while (peek().isDigit())
                ++pos;
        }
        const QString text = s.mid(start, pos - start);
        NodePtr n = makeNode(Node::Constant);
        bool ok = false;
        if (!isFloat) {
            const qint64 v = text.toLongLong(&ok);
            if (ok)
                n->value = TfrxValue(v);
        }
        if (!ok)
            n->value = TfrxValue(text.toDouble());
        return n;
    }

    // Either quote character opens a string, and the same character closes it. A doubled quote
    // stands for one: 'it''s' gives it's.
    NodePtr string()
    {
        const QChar quote = s[pos++];
        QString text;
        for (;;) {
            if (atEnd())
                fail(QStringLiteral("Die Zeichenkette ist nicht abgeschlossen."));
            const QChar c = s[pos++];
            if (c == quote) {
                if (peek() != quote)
                    break;
                ++pos;
            }
            text += c;
        }
        NodePtr n = makeNode(Node::Constant);
        n->value = TfrxValue(text);
        return n;
    }

    // The field ends at the next ">", with no nesting: "<a>b>" yields the field "a" followed by
    // "b>".
    NodePtr field()
    {
        const int close = s.indexOf('>', pos + 1);
        if (close < 0)
            fail(QStringLiteral("Zu \"<\" an Stelle %1 fehlt \">\".").arg(pos + 1));
        NodePtr n = makeNode(Node::Field, s.mid(pos + 1, close - pos - 1));
        pos = close + 1;
        return n;
    }

    // "true", "false" and "null" are constants in any letter case. A name followed (after spaces)
    // by "(" is a call, "f()" has no arguments, and each argument is a full relation.
    NodePtr name()
    {
        const int start = pos;
        while (isNameChar(peek()))
            ++pos;
        const QString word = s.mid(start, pos - start);
        const QString lower = word.toLower();
        if (lower == "true" || lower == "false") {
            NodePtr n = makeNode(Node::Constant);
            n->value = TfrxValue(lower == "true");
            return n;
        }
        if (lower == "null")
            return makeNode(Node::Constant);
        skip();
        if (peek() != '(')
            return makeNode(Node::Name, word);
        ++pos;
        NodePtr n = makeNode(Node::Call, word);
        skip();
        if (peek() == ')') {
            ++pos;
            return n;
        }
        for (;;) {
            n->args.push_back(relation());
            skip();
            if (peek() == ',') {
                ++pos;
                continue;
            }
            expect(')');
            return n;
        }
    }
};

// ---------------------------------------------------------------------------
// Values

QString quoted(const TfrxValue& v)
{
    return QStringLiteral("\"%1\"").arg(v.toString());
}

// Throws when the value has no numeric reading, for example the text "abc".
TfrxValue numericOf(const TfrxValue& v)
{
    if (auto n = v.toNumeric())
        return *n;
    fail(QStringLiteral("%1 ist keine Zahl.").arg(quoted(v)));
}

double numberOf(const TfrxValue& v)
{
    return *numericOf(v).toNumber();
}

// Integers pass unchanged. Other numbers are rounded by nearbyint, which in the default rounding
// mode goes half to even (2.5 gives 2). The bound, just below 2^63, keeps the conversion in range
// and also rejects NaN, since the comparison is then false.
qint64 integerOf(const TfrxValue& v)
{
    const TfrxValue n = numericOf(v);
    if (n.type() == TfrxValue::vtInteger)
        return n.asInteger();
    const double d = std::nearbyint(*n.toNumber());
    if (!(std::fabs(d) < 9.2e18))
        fail(QStringLiteral("%1 ist keine ganze Zahl.").arg(quoted(v)));
    return qint64(d);
}

// Null is false, and "true" or "false" in any case are read as words. Anything else must be
// numeric and is true when nonzero; a non-numeric text throws through numberOf.
bool truthOf(const TfrxValue& v)
{
    switch (v.type()) {
    case TfrxValue::vtBoolean:
        return v.asBoolean();
    case TfrxValue::vtNull:
        return false;
    case TfrxValue::vtString:
        if (v.asString().compare("true", Qt::CaseInsensitive) == 0)
            return true;
        if (v.asString().compare("false", Qt::CaseInsensitive) == 0)
            return false;
        break;
    default:
        break;
    }
    return numberOf(v) != 0;
}

// Rejects infinities and NaN, such as the result of 1e308*10.
TfrxValue fromDouble(double d)
{
    if (!std::isfinite(d))
        fail(QStringLiteral("Das Ergebnis ist keine endliche Zahl."));
    return TfrxValue(d);
}

bool isDate(const TfrxValue& v)
{
    return v.type() == TfrxValue::vtDateTime;
}

// A string that reads as no number.
bool isText(const TfrxValue& v)
{
    return v.isString() && !v.toNumeric();
}

// Null on either side gives null. "+" joins texts when both sides are strings or either side is
// non-numeric text: "1"+"2" gives "12", "a"+1 gives "a1", but 1+"2" gives 3.
TfrxValue arithmetic(const QString& op, const TfrxValue& a, const TfrxValue& b)
{
    if (a.isNull() || b.isNull())
        return TfrxValue::Null();
    if (op == "+" && ((a.isString() && b.isString()) || isText(a) || isText(b)))
        return TfrxValue(a.toString() + b.toString());

    const TfrxValue x = numericOf(a);
    const TfrxValue y = numericOf(b);
    const bool ints = x.type() == TfrxValue::vtInteger && y.type() == TfrxValue::vtInteger;

    // Both operands are rounded to integers, and division truncates toward zero: -7 div 2 is -3
    // and -7 mod 2 is -1. The single overflowing pair, minimum div -1, gives a double instead.
    if (op == "div" || op == "mod") {
        const qint64 i = integerOf(x), j = integerOf(y);
        if (j == 0)
            fail(QStringLiteral("Division durch Null."));
        if (i == std::numeric_limits<qint64>::min() && j == -1)
            return op == "div" ? fromDouble(-double(i)) : TfrxValue(qint64(0));
        return TfrxValue(op == "div" ? i / j : i % j);
    }
    // Always floating point: 7/2 gives 3.5 and 4/2 gives 2.0.
    if (op == "/") {
        const double d = *y.toNumber();
        if (d == 0)
            fail(QStringLiteral("Division durch Null."));
        return fromDouble(*x.toNumber() / d);
    }
    // Only "+", "-" and "*" reach here. Two integers stay integers unless the result overflows, in
    // which case the double arithmetic below is used.
    if (ints) {
        qint64 r = 0;
        bool overflow = false;
        if (op == "+")
            overflow = __builtin_add_overflow(x.asInteger(), y.asInteger(), &r);
        else if (op == "-")
            overflow = __builtin_sub_overflow(x.asInteger(), y.asInteger(), &r);
        else
            overflow = __builtin_mul_overflow(x.asInteger(), y.asInteger(), &r);
        if (!overflow)
            return TfrxValue(r);
    }
    const double u = *x.toNumber(), v = *y.toNumber();
    const double r = op == "+" ? u + v : op == "-" ? u - v : u * v;
    // a date plus or minus days stays a date; the difference of two dates is days
    if (op == "+" && (isDate(x) || isDate(y)))
        return TfrxValue::FromDateTime(r);
    if (op == "-" && isDate(x) && !isDate(y))
        return TfrxValue::FromDateTime(r);
    return fromDouble(r);
}

// -1, 0, 1; nullopt when the values cannot be ordered (null).
std::optional<int> compare(const TfrxValue& a, const TfrxValue& b)
{
    if (a.isNull() || b.isNull())
        return std::nullopt;
    auto sign = [](auto d) { return d < 0 ? -1 : d > 0 ? 1 : 0; };
    if (a.isString() && b.isString())
        return sign(a.asString().compare(b.asString()));
    if (a.type() == TfrxValue::vtBoolean && b.type() == TfrxValue::vtBoolean)
        return sign(int(a.asBoolean()) - int(b.asBoolean()));
    const auto x = a.toNumeric(), y = b.toNumeric();
    if (!x || !y)
        return sign(a.toString().compare(b.toString()));
    if (x->type() == TfrxValue::vtInteger && y->type() == TfrxValue::vtInteger)
        return sign(x->asInteger() < y->asInteger() ? -1 : x->asInteger() > y->asInteger() ? 1 : 0);
    return sign(*x->toNumber() - *y->toNumber());
}

// With null on either side, "=" is true only when both are null and "<>" is the opposite; all
// orderings are false. So null = 0 is false and null <> 0 is true.
TfrxValue relational(const QString& op, const TfrxValue& a, const TfrxValue& b)
{
    const auto c = compare(a, b);
    if (!c) {
        const bool same = a.isNull() && b.isNull();
        if (op == "=")
            return TfrxValue(same);
        if (op == "<>")
            return TfrxValue(!same);
        return TfrxValue(false);
    }
    if (op == "=")
        return TfrxValue(*c == 0);
    if (op == "<>")
        return TfrxValue(*c != 0);
    if (op == "<")
        return TfrxValue(*c < 0);
    if (op == ">")
        return TfrxValue(*c > 0);
    if (op == "<=")
        return TfrxValue(*c <= 0);
    return TfrxValue(*c >= 0);
}

bool isLogical(const TfrxValue& v)
{
    if (v.type() == TfrxValue::vtBoolean)
        return true;
    return v.isString()
        && (v.asString().compare("true", Qt::CaseInsensitive) == 0
            || v.asString().compare("false", Qt::CaseInsensitive) == 0);
}

// ---------------------------------------------------------------------------
// Evaluation

class Evaluator {
public:
    explicit Evaluator(const TfrxExpressionContext& ctx) : ctx(ctx) { }

    // A bracket's raw text is first offered to OnGetValue, and its parsed tree is evaluated only
    // when the callback gives no answer.
    TfrxValue eval(const Node& n)
    {
        switch (n.kind) {
        case Node::Constant:
            return n.value;
        case Node::Field:
        case Node::Name:
            return resolve(n.text);
        case Node::Bracket:
            if (auto v = ask(n.text))
                return *v;
            return eval(*n.args[0]);
        case Node::Unary:
            return unary(n);
        case Node::Binary:
            return binaryOp(n);
        case Node::Call:
            return call(n);
        }
        return {};
    }

    std::optional<TfrxValue> ask(const QString& name)
    {
        if (!ctx.OnGetValue)
            return std::nullopt;
        return ctx.OnGetValue(name);
    }

private:
    const TfrxExpressionContext& ctx;

    // The callback is asked first, so it can override every built-in name. The built-ins match
    // trimmed and in any case. "time" is the fraction of the day, so 12:00 gives 0.5.
    TfrxValue resolve(const QString& name)
    {
        if (auto v = ask(name))
            return *v;
        const QString key = name.trimmed().toLower();
        if (key == "date")
            return TfrxValue::FromDate(ctx.Now.date());
        if (key == "time")
            return TfrxValue::FromDateTime(ctx.Now.time().msecsSinceStartOfDay() / 86400000.0);
        if (key == "now")
            return TfrxValue::FromDateTime(ctx.Now);
        if (key == "page" || key == "page#")
            return TfrxValue(ctx.Page);
        if (key == "totalpages#" || key == "totalpages")
            return TfrxValue(ctx.TotalPages);
        fail(QStringLiteral("Unbekannter Name \"%1\".").arg(name));
    }

    // Null stays null. "not" negates logical values and otherwise takes the bitwise complement of
    // the integer: not 5 gives -6. The minimum integer cannot be negated as an integer, so it
    // becomes a double, and a negated date stays a date.
    TfrxValue unary(const Node& n)
    {
        const TfrxValue v = eval(*n.args[0]);
        if (v.isNull())
            return v;
        if (n.text == "not") {
            if (isLogical(v))
                return TfrxValue(!truthOf(v));
            return TfrxValue(~integerOf(v));
        }
        const TfrxValue x = numericOf(v);
        if (n.text == "+")
            return x;
        if (x.type() == TfrxValue::vtInteger && x.asInteger() != std::numeric_limits<qint64>::min())
            return TfrxValue(-x.asInteger());
        if (isDate(x))
            return TfrxValue::FromDateTime(-x.asDateTime());
        return fromDouble(-*x.toNumber());
    }

    TfrxValue binaryOp(const Node& n)
    {
        const QString& op = n.text;
        // Logical operators are handed off before their operands are evaluated, so "and" and "or"
        // can skip the right side. All other operators evaluate left, then right.
        if (op == "and" || op == "or" || op == "xor")
            return logical(n);
        const TfrxValue a = eval(*n.args[0]);
        const TfrxValue b = eval(*n.args[1]);
        if (op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=")
            return relational(op, a, b);
        return arithmetic(op, a, b);
    }

    // Booleans combine logically (and/or stop early); integers bitwise.
    TfrxValue logical(const Node& n)
    {
        const QString& op = n.text;
        const TfrxValue a = eval(*n.args[0]);
        // The left operand decides the mode. In logical mode null counts as false, and "and" and
        // "or" return the right side's truth once the left side does not decide. Otherwise both
        // sides are integers combined bitwise: 6 and 3 gives 2.
        if (isLogical(a) || a.isNull()) {
            const bool x = truthOf(a);
            if (op == "and" && !x)
                return TfrxValue(false);
            if (op == "or" && x)
                return TfrxValue(true);
            const bool y = truthOf(eval(*n.args[1]));
            if (op == "xor")
                return TfrxValue(x != y);
            return TfrxValue(y);
        }
        const qint64 i = integerOf(a);
        const qint64 j = integerOf(eval(*n.args[1]));
        return TfrxValue(op == "and" ? (i & j) : op == "or" ? (i | j) : (i ^ j));
    }

    void arity(const Node& n, int count)
    {
        if (int(n.args.size()) != count)
            fail(count == 1 ? QStringLiteral("Die Funktion %1 erwartet 1 Argument.").arg(n.text)
                            : QStringLiteral("Die Funktion %1 erwartet %2 Argumente.").arg(n.text).arg(count));
    }

    TfrxValue arg(const Node& n, int i) { return eval(*n.args[i]); }

    // Function names match in any case. "iif" evaluates only the branch it returns.
    TfrxValue call(const Node& n)
    {
        const QString f = n.text.toLower();
        if (f == "iif") {
            arity(n, 3);
            return truthOf(arg(n, 0)) ? arg(n, 1) : arg(n, 2);
        }
        if (f == "round" || f == "trunc") {
            arity(n, 1);
            // Integers pass unchanged. round uses nearbyint (half to even by default, so
            // round(2.5) is 2), trunc cuts toward zero, and both give an integer.
            const TfrxValue x = numericOf(arg(n, 0));
            if (x.type() == TfrxValue::vtInteger)
                return x;
            const double d = f == "round" ? std::nearbyint(*x.toNumber()) : std::trunc(*x.toNumber());
            if (!(std::fabs(d) < 9.2e18))
                fail(QStringLiteral("Die Zahl ist zu groß."));
            return TfrxValue(qint64(d));
        }
        if (f == "int" || f == "frac") {
            arity(n, 1);
            const double d = numberOf(arg(n, 0));
            // Both return doubles: int(-2.7) is -2 and frac(-2.7) is about -0.7.
            return fromDouble(f == "int" ? std::trunc(d) : d - std::trunc(d));
        }
        if (f == "abs") {
            arity(n, 1);
            const TfrxValue x = numericOf(arg(n, 0));
            if (x.type() == TfrxValue::vtInteger && x.asInteger() != std::numeric_limits<qint64>::min())
                return TfrxValue(std::abs(x.asInteger()));
            return fromDouble(std::fabs(*x.toNumber()));
        }
        // Both arguments are numeric, so compare never yields nullopt here. On a tie min returns
        // the first argument and max the second.
        if (f == "min" || f == "max") {
            arity(n, 2);
            const TfrxValue a = numericOf(arg(n, 0));
            const TfrxValue b = numericOf(arg(n, 1));
            const int c = *compare(a, b);
            return (f == "min") == (c <= 0) ? a : b;
        }
        if (f == "formatfloat") {
            arity(n, 2);
            return TfrxValue(FormatFloat(arg(n, 0).toString(), numberOf(arg(n, 1))));
        }
        if (f == "formatdatetime") {
            arity(n, 2);
            return TfrxValue(nvx::FormatDateTime(arg(n, 0).toString(), nvx::FromDateTime(dateOf(arg(n, 1)))));
        }
        if (f == "uppercase" || f == "lowercase" || f == "trim" || f == "trimleft" || f == "trimright") {
            arity(n, 1);
            const TfrxValue v = arg(n, 0);
            // Null gives an empty string rather than null.
            if (v.isNull())
                return TfrxValue(QString());
            const QString s = v.toString();
            if (f == "uppercase")
                return TfrxValue(s.toUpper());
            if (f == "lowercase")
                return TfrxValue(s.toLower());
            if (f == "trim")
                return TfrxValue(s.trimmed());
            int a = 0, b = s.size();
            if (f == "trimleft")
                while (a < b && s[a].isSpace())
                    ++a;
            else
                while (b > a && s[b - 1].isSpace())
                    --b;
            return TfrxValue(s.mid(a, b - a));
        }
        if (f == "copy") {
            arity(n, 3);
            const QString s = arg(n, 0).toString();
            // The index is 1-based and raised to 1 when lower. copy("abcdef", 2, 3) gives "bcd".
            // An index past the end or a count of 0 or less gives "".
            const qint64 index = std::max<qint64>(1, integerOf(arg(n, 1)));
            const qint64 count = integerOf(arg(n, 2));
            if (count <= 0 || index > s.size())
                return TfrxValue(QString());
            return TfrxValue(s.mid(int(index - 1), int(std::min<qint64>(count, s.size()))));
        }
        if (f == "pos") {
            arity(n, 2);
            // The argument order is substring then text. The result is 1-based, and 0 when the
            // substring is missing, because indexOf's -1 plus 1 is 0.
            return TfrxValue(qint64(arg(n, 1).toString().indexOf(arg(n, 0).toString()) + 1));
        }
        if (f == "length") {
            arity(n, 1);
            return TfrxValue(qint64(arg(n, 0).toString().size()));
        }
        if (f == "inttostr") {
            arity(n, 1);
            return TfrxValue(QString::number(integerOf(arg(n, 0))));
        }
        if (f == "floattostr") {
            arity(n, 1);
            return TfrxValue(nvx::FloatToStr(numberOf(arg(n, 0))));
        }
        if (f == "strtofloat" || f == "strtoint") {
            arity(n, 1);
            const TfrxValue v = arg(n, 0);
            // Numbers are converted directly. Texts are parsed by the nvx functions, and their
            // error message becomes a Failure ending in ".".
            if (v.isNumeric())
                return f == "strtoint" ? TfrxValue(integerOf(v)) : fromDouble(numberOf(v));
            try {
                if (f == "strtoint")
                    return TfrxValue(nvx::StrToInt(v.toString()));
                return TfrxValue(nvx::StrToFloat(v.toString()));
            } catch (const nvx::Exception& e) {
                fail(e.message() + '.');
            }
        }
        if (f == "datetostr" || f == "timetostr" || f == "datetimetostr") {
            arity(n, 1);
            const QDateTime dt = nvx::FromDateTime(dateOf(arg(n, 0)));
            if (f == "datetostr")
                return TfrxValue(nvx::DateToStr(dt.date()));
            if (f == "timetostr")
                return TfrxValue(nvx::TimeToStr(dt.time()));
            return TfrxValue(nvx::DateTimeToStr(dt));
        }
        if (f == "strtodate") {
            arity(n, 1);
            return TfrxValue::FromDateTime(dateOf(arg(n, 0)));
        }
        fail(QStringLiteral("Unbekannte Funktion \"%1\".").arg(n.text));
    }

    // Accepts any value that toDateTime reads as a date; anything else fails with the value
    // quoted.
    static nvx::TDateTime dateOf(const TfrxValue& v)
    {
        if (auto d = v.toDateTime())
            return *d;
        fail(QStringLiteral("%1 ist kein gültiges Datum.").arg(quoted(v)));
    }
};

} // namespace

// Counts brackets from open and returns the index of the one that closes it, or -1 when there is
// none. Inside brackets a single-quoted span is skipped, so in "[']']" the quoted "]" does not
// close. Double quotes are not tracked here.
int FindClosingBracket(const QString& text, int open)
{
    int depth = 0;
    QChar quote;
    for (int i = open; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == '\'' && depth > 0) {
            quote = c;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']') {
            if (--depth == 0)
                return i;
        }
    }
    return -1;
}

// The whole text is offered to the callback before parsing, so even text that is not valid syntax
// can be answered. Each top-level call gets a fresh Budget.
TfrxValue EvaluateExpression(const QString& expression, const TfrxExpressionContext& context)
{
    try {
        Evaluator ev(context);
        if (auto v = ev.ask(expression))
            return *v;
        Budget budget;
        const NodePtr tree = Parser(expression, budget).parseAll();
        return ev.eval(*tree);
    } catch (const Failure& f) {
        throw EfrxExpressionError(expression, f.reason);
    } catch (const EfrxExpressionError&) {
        throw;
    } catch (const nvx::Exception& e) {
        throw EfrxExpressionError(expression, e.message());
    }
}

// Text outside brackets is copied as it stands. Each "[...]" is evaluated and passed through
// format: with a plain-text format, "Page [Page]" gives "Page 3". An unclosed "[" ends the scan,
// and the rest is copied verbatim. Expression errors propagate to the caller.
QString ExpandExpressions(const QString& text, const TfrxExpressionContext& context,
                          const std::function<QString(const TfrxValue&)>& format)
{
    QString out;
    int i = 0;
    while (i < text.size()) {
        const int open = text.indexOf('[', i);
        if (open < 0)
            break;
        const int close = FindClosingBracket(text, open);
        if (close < 0)
            break;
        out += QStringView(text).mid(i, open - i);
        out += format(EvaluateExpression(text.mid(open + 1, close - open - 1), context));
        i = close + 1;
    }
    out += QStringView(text).mid(i);
    return out;
}

} // namespace blw
