// Rewriting of named parameters into positional ones.

#include "data/fb/fb.h"

#include <gtest/gtest.h>

namespace {

// One row of the rewrite table: the SQL going in, the SQL expected with every parameter as "?",
// the names in the order first met, and for each "?" the index of its name in that list; a name
// met again in any case reuses its index, so ":X, :x, :ID, :X" gives names {X, ID} and positions
// {0, 0, 1, 0}.
struct RewriteCase {
    const char* what;
    const char* in;
    const char* out;
    QStringList names;
    QVector<int> positions;
};

// Without this overload a failing case would be printed as raw bytes of the struct; it prints only
// the description.
void PrintTo(const RewriteCase& c, std::ostream* os)
{
    *os << c.what;
}

class FbRewrite : public ::testing::TestWithParam<RewriteCase> { };

TEST_P(FbRewrite, Table)
{
    const RewriteCase& c = GetParam();
    // A "?" already in the text keeps its place and is listed under an empty name, so names and
    // positions line up with every placeholder in the result.
    const fb::ParsedSql r = fb::RewriteNamedParams(QString::fromUtf8(c.in));
    EXPECT_EQ(r.sql.toStdString(), c.out);
    EXPECT_EQ(r.names, c.names);
    EXPECT_EQ(r.positions, c.positions);
}

// The third argument turns each description into a test name, which may hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, FbRewrite,
    ::testing::Values(
        RewriteCase{"plain", "SELECT * FROM T", "SELECT * FROM T", {}, {}},
        RewriteCase{"insert",
                    "INSERT INTO %s (ID, BEZEICHNUNG) VALUES (:ID, :BEZ)",
                    "INSERT INTO %s (ID, BEZEICHNUNG) VALUES (?, ?)",
                    {"ID", "BEZ"},
                    {0, 1}},
        RewriteCase{"repeated name, any case",
                    "UPDATE T SET A=:X, B=:x WHERE ID = :ID OR P = :X",
                    "UPDATE T SET A=?, B=? WHERE ID = ? OR P = ?",
                    {"X", "ID"},
                    {0, 0, 1, 0}},
        RewriteCase{"single quotes",
                    "SELECT ':A', 'it''s :B' FROM T WHERE X=:C",
                    "SELECT ':A', 'it''s :B' FROM T WHERE X=?",
                    {"C"},
                    {0}},
        RewriteCase{"double quotes",
                    "SELECT \":A\" FROM T WHERE \"x\"\":y\" = :Z",
                    "SELECT \":A\" FROM T WHERE \"x\"\":y\" = ?",
                    {"Z"},
                    {0}},
        RewriteCase{"line comment",
                    "SELECT 1 -- :NOPE\nFROM T WHERE A=:YES",
                    "SELECT 1 -- :NOPE\nFROM T WHERE A=?",
                    {"YES"},
                    {0}},
        RewriteCase{
            "block comment", "SELECT /* :NOPE\n :NO */ :YES FROM T", "SELECT /* :NOPE\n :NO */ ? FROM T", {"YES"}, {0}},
        RewriteCase{"names with digits, _ and $", "VALUES (:A_1, :B$2)", "VALUES (?, ?)", {"A_1", "B$2"}, {0, 1}},
        RewriteCase{
            "umlauts stay", "SELECT 'Größe: €' FROM T WHERE N=:N", "SELECT 'Größe: €' FROM T WHERE N=?", {"N"}, {0}},
        RewriteCase{"lone colon", "SELECT a : b FROM T", "SELECT a : b FROM T", {}, {}},
        RewriteCase{"question mark stays positional",
                    "SELECT * FROM T WHERE A=? AND B=:B",
                    "SELECT * FROM T WHERE A=? AND B=?",
                    {"", "B"},
                    {0, 1}},
        RewriteCase{"unterminated quote", "SELECT ':A", "SELECT ':A", {}, {}},
        RewriteCase{"unterminated comment", "SELECT /* :A", "SELECT /* :A", {}, {}}),
    [](const ::testing::TestParamInfo<RewriteCase>& info) {
        std::string n;
        // Every other character becomes '_', so "repeated name, any case" gives
        // "repeated_name__any_case".
        for (const char* p = info.param.what; *p; ++p)
            n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return n;
    });

// The path is wrapped in single quotes and each quote in it is doubled; an empty string still
// yields the two quotes.
TEST(FbQuotedLiteral, DoublesSingleQuotes)
{
    EXPECT_EQ(fb::QuotedLiteral(QStringLiteral("/tmp/O'Brien.gdb")), QStringLiteral("'/tmp/O''Brien.gdb'"));
    EXPECT_EQ(fb::QuotedLiteral(QString()), QStringLiteral("''"));
}

} // namespace
