// The arguments of the command line: complete calls and the message of the
// first fault.
#include "export/exportargs.h"
#include <gtest/gtest.h>

using namespace blw;

// The second call reuses the same object, whose PaperOnly the first call left true, so the
// expected false shows that a parse does not keep flags from an earlier call.
TEST(ExportArgs, CompleteCalls)
{
    TExportArgs a;
    // Values are taken from the next argument here and after "=" in the second call; both forms
    // fill the same fields.
    ASSERT_EQ(ParseExportArgs({"--copy", "17", "--output", "/tmp/a.pdf", "--paper"}, a), std::nullopt);
    EXPECT_EQ(a.CopyID, 17);
    EXPECT_EQ(a.FormID, -1);
    EXPECT_EQ(a.Output, "/tmp/a.pdf");
    EXPECT_TRUE(a.PaperOnly);
    EXPECT_TRUE(a.Database.isEmpty());

    ASSERT_EQ(ParseExportArgs({"--database=server:/db/x.fdb", "--form=3", "--csv", "rows.csv", "--output", "b.pdf",
                               "--store", "Name"},
                              a),
              std::nullopt);
    EXPECT_EQ(a.Database, "server:/db/x.fdb");
    EXPECT_EQ(a.FormID, 3);
    EXPECT_EQ(a.CsvFile, "rows.csv");
    EXPECT_EQ(a.StoreColumn, "Name");
    EXPECT_FALSE(a.PaperOnly);

    // Only --output is given besides --help, yet no fault comes back, so --help spares the call
    // the check for --copy or --form.
    ASSERT_EQ(ParseExportArgs({"--output", "x.pdf", "--help"}, a), std::nullopt);
    EXPECT_TRUE(a.Help);
}

TEST(ExportArgs, FaultsInOrder)
{
    // Each case yields only the first fault: {"--copy","1"} reports the missing --output, and
    // {"17"} reports the unknown argument instead of the missing --copy or --form. "-5" is refused
    // like a word, and "--paper=ja" shows that --paper takes no value.
    const std::vector<std::pair<QStringList, QString>> cases = {
        {{}, "Geben Sie entweder --copy oder --form an."},
        {{"--copy", "1", "--form", "2", "--output", "a.pdf"}, "Geben Sie entweder --copy oder --form an."},
        {{"--copy", "1"}, "Die PDF-Datei fehlt (--output)."},
        {{"--copy", "eins", "--output", "a.pdf"}, "--copy erwartet eine Nummer, nicht \"eins\"."},
        {{"--copy", "-5", "--output", "a.pdf"}, "--copy erwartet eine Nummer, nicht \"-5\"."},
        {{"--copy", "1", "--output"}, "--output erwartet einen Wert."},
        {{"--copy", "1", "--output="}, "--output erwartet einen Wert."},
        {{"--copy", "1", "--csv", "a.csv", "--output", "a.pdf"}, "--csv und --store gehören zu --form, nicht zu --copy."},
        {{"--form", "1", "--output", "a.pdf"}, "Zu --form gehört --csv mit der Datei der Werte."},
        {{"--copy", "1", "--output", "a.pdf", "--farbig"}, "Unbekannte Angabe \"--farbig\"."},
        {{"--copy", "1", "--output", "a.pdf", "--paper=ja"}, "Unbekannte Angabe \"--paper=ja\"."},
        {{"17"}, "Unbekannte Angabe \"17\"."},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        TExportArgs a;
        // A fresh object per case keeps one case's fields from reaching the next.
        EXPECT_EQ(ParseExportArgs(args, a), std::optional<QString>(message));
    }
}
