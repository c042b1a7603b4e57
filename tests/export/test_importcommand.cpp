// The blattwerk-import command: its arguments, and the command run as a
// process on a fillable PDF file, a picture and files and calls at fault.
#include "export/exportargs.h"
#include "export/importcommand.h"
#include "exporttestutil.h"
#include "fillablepdf.h"
#include "scanpicture.h"

#include <QImage>
#include <QProcess>

using namespace blw;

namespace {

// Result of one run of the import program; code stays -1 when the process did not end normally, so
// a crash or a kill never matches an expected exit code such as 0.
struct ImportRun {
    int code = -1;
    QString out;
    QString err;
};

// Starts the built import program with the given arguments and waits up to 60 seconds; on a
// timeout the expectation fails and shows the arguments, but whatever output there is is still
// returned.
ImportRun RunImport(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(BLW_IMPORT_EXE), args);
    EXPECT_TRUE(p.waitForFinished(60000)) << args.join(' ').toStdString();
    // exitCode() only means something after a normal exit, so any other end maps to -1; both
    // output streams are read as UTF-8 so German messages compare correctly.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Returns the name so the call can stand in an initializer; the QFile closes when it goes out of
// scope, so the content is on disk before any process reads it.
QString WriteFile(const QString& name, const QByteArray& content)
{
    QFile f(name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return name;
}

} // namespace

// Each case either parses with no fault (an empty expected string) or yields exactly that message;
// value_or(QString()) turns "no fault" into an empty string so both kinds compare the same way.
TEST(ImportArgs, CompleteCallsAndFaults)
{
    struct Case {
        QStringList Args;
        QString Fault; // empty: accepted
    } cases[] = {
        {{"--group", "3", "--name", "Antrag", "a.pdf"}, ""},
        {{"--group=3", "--name=Antrag", "--no-fields", "--database", "x.fdb", "a.pdf"}, ""},
        {{"--group", "3", "--name", "Antrag", "--", "-a.pdf"}, ""},
        {{"--name", "Antrag", "a.pdf"}, "Die Gruppe fehlt (--group)."},
        {{"--group", "3", "a.pdf"}, "Der Name des Formulars fehlt (--name)."},
        {{"--group", "3", "--name", "  ", "a.pdf"}, "Der Name des Formulars fehlt (--name)."},
        {{"--group", "3", "--name", "Antrag"}, "Die Datei fehlt, aus der das Formular angelegt wird."},
        {{"--group", "drei", "--name", "A", "a.pdf"}, "--group erwartet eine Nummer, nicht \"drei\"."},
        {{"--group", "3", "--group", "4", "--name", "A", "a.pdf"}, "--group ist mehrfach angegeben."},
        {{"--group", "3", "--name", "A", "a.pdf", "b.pdf"}, "Es ist mehr als eine Datei angegeben (\"b.pdf\")."},
        {{"--group", "3", "--name", "A", "--paper", "a.pdf"}, "Unbekannte Angabe \"--paper\"."},
        {{"--group", "3", "--name", "A", "--no-fields=ja", "a.pdf"}, "Unbekannte Angabe \"--no-fields=ja\"."},
        {{"--group", "3", "--name"}, "--name erwartet einen Wert."},
    };
    for (const Case& c : cases) {
        TImportArgs args;
        const std::optional<QString> fault = ParseImportArgs(c.Args, args);
        EXPECT_EQ(fault.value_or(QString()), c.Fault) << c.Args.join(' ').toStdString();
    }
    // After the table, the parsed values themselves: "--" ends the options, so "-a.pdf" is taken
    // as the file and not as an unknown option.
    TImportArgs args;
    ASSERT_FALSE(ParseImportArgs({"--group=3", "--name=Antrag", "--no-fields", "--", "-a.pdf"}, args));
    EXPECT_EQ(args.GroupID, 3);
    EXPECT_EQ(args.Name, "Antrag");
    EXPECT_TRUE(args.NoFields);
    EXPECT_EQ(args.File, "-a.pdf");
    // The same args object is reused; --help is accepted even though name and file are missing.
    ASSERT_FALSE(ParseImportArgs({"--group", "3", "--help"}, args));
    EXPECT_TRUE(args.Help);
}

TEST(ImportCommand, FormsFromFilesAndExitCodes)
{
    // The ExportDb lives only in the block below; its group id and path are copied out before it
    // goes, and the import processes use only these copies.
    int group = -1;
    QString database;
    {
        exporttest::ExportDb db;
        group = db.GruppeID;
        database = db.Path();
    }
    const QString dir = testenv::makeDir("import");
    // The third argument is 5 mm in points: 5 * 72 / 25.4 ≈ 14.17. The check on the stored form
    // expects a CharSpacing of 5, so the spacing comes back in millimetres.
    const QString pdf = fillablepdf::WriteTo(fillablepdf::NameAndComb("PLZ", 5, 5 * 72 / 25.4), dir + "/antrag.pdf");
    // A4 at 200 dpi, 0.6 degrees askew.
    const scanpicture::Page scanForm = scanpicture::UsualForm(3);
    ASSERT_TRUE(scanpicture::Draw(scanForm, {200, 0.6, 0, 0.01, 3}).save(dir + "/scan.png"));
    // A PDF header with no body, so the importer must fail on reading it rather than on finding
    // it.
    const QString broken = WriteFile(dir + "/kaputt.pdf", "%PDF-1.7\nnichts weiter");

    // A successful run prints the new form's id on stdout; this loads that record and parses its
    // stored text, giving the title and the form.
    auto stored = [](const QString& id) {
        TBLWFormular f;
        f.Load(id.trimmed().toInt());
        auto form = std::make_unique<TFormular>();
        form->LoadFromStoredText(f.Daten());
        return std::make_pair(f.Bezeichnung(), std::move(form));
    };
    const QStringList db = {"--database", database, "--group", QString::number(group)};

    // withFields.out holds the new id that stored() reads below.
    const ImportRun withFields = RunImport(db + QStringList{"--name", "Antrag 2026", pdf});
    ASSERT_EQ(withFields.code, 0) << withFields.err.toStdString();
    EXPECT_TRUE(withFields.err.isEmpty()) << withFields.err.toStdString();
    const ImportRun withoutFields = RunImport(db + QStringList{"--name", "Antrag leer", "--no-fields", pdf});
    ASSERT_EQ(withoutFields.code, 0) << withoutFields.err.toStdString();
    const ImportRun picture = RunImport(db + QStringList{"--name", "Scan", dir + "/scan.png"});
    ASSERT_EQ(picture.code, 0) << picture.err.toStdString();

    // The first fault repeats the name "Antrag 2026", which is already taken, and expects ecOutput
    // with that name in the message; a call without --name gives ecArguments and the usage text.
    // Every fault must leave stdout empty, so no id is printed.
    struct Fault {
        QStringList Args;
        int Code;
        QString Says;
    } faults[] = {
        {db + QStringList{"--name", "Antrag 2026", pdf}, ecOutput, QString::fromUtf8("Antrag 2026")},
        {{"--database", database, "--group", "99999", "--name", "X", pdf},
         ecInput,
         "keine Gruppe mit der Nummer 99999"},
        {db + QStringList{"--name", "X", dir + "/fehlt.pdf"}, ecInput, "nicht gefunden"},
        {db + QStringList{"--name", "X", broken}, ecInput, "kaputt.pdf"},
        {{"--database", dir + "/keine.fdb", "--group", "1", "--name", "X", pdf}, ecInput, "keine.fdb"},
        {{"--group", "1", pdf}, ecArguments, "Aufruf:"},
    };
    for (const Fault& f : faults) {
        const ImportRun run = RunImport(f.Args);
        EXPECT_EQ(run.code, f.Code) << f.Args.join(' ').toStdString() << "\n" << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(f.Says)) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }

    // The database of the settings, as the commands left it.
    const auto dm = std::make_unique<TdmMain>();
    ASSERT_EQ(dm->DatabaseName(), database);
    {
        const auto [title, form] = stored(withFields.out);
        EXPECT_EQ(title, "Antrag 2026");
        // The fillable PDF has two pages: the Name field is on the first page and the five-cell
        // PLZ comb is on the second.
        ASSERT_EQ(form->PageCount(), 2);
        ASSERT_EQ(form->Pages(0)->TextmarkCount(), 1);
        EXPECT_EQ(form->Pages(0)->Textmarks(0)->Name, "Name");
        ASSERT_EQ(form->Pages(1)->TextmarkCount(), 1);
        EXPECT_EQ(form->Pages(1)->Textmarks(0)->CharCount, 5);
        EXPECT_EQ(form->Pages(1)->Textmarks(0)->CharSpacing, 5);
    }
    {
        const auto [title, form] = stored(withoutFields.out);
        ASSERT_EQ(form->PageCount(), 2);
        // With --no-fields, neither page gets a text mark, but the page picture is still kept.
        EXPECT_EQ(form->Pages(0)->TextmarkCount() + form->Pages(1)->TextmarkCount(), 0);
        EXPECT_FALSE(form->Pages(0)->Picture.IsEmpty());
    }
    {
        const auto [title, form] = stored(picture.out);
        ASSERT_EQ(form->PageCount(), 1);
        // 210 by 297 is A4 in millimetres, the size the scan was drawn at.
        EXPECT_EQ(form->Pages(0)->Width, 210);
        EXPECT_EQ(form->Pages(0)->Height, 297);
        // Straightened: kept as JPEG; its boxes are its fields.
        EXPECT_EQ(form->Pages(0)->Picture.kind(), TPicture::pkJpeg);
        // At least 95% of the drawn boxes must be found as fields, and never more than were drawn;
        // int() truncates, so with 40 boxes the count must be between 38 and 40.
        EXPECT_GE(form->Pages(0)->TextmarkCount(), int(0.95 * scanForm.Boxes.size()));
        EXPECT_LE(form->Pages(0)->TextmarkCount(), int(scanForm.Boxes.size()));
    }
}
