// The blattwerk-export command run as a process: exit codes and messages
// for every kind of call, the files it writes, and the database it finds
// through the user's settings.
#include "exporttestutil.h"

#include <QProcess>

namespace {

struct CommandRun {
    // Stays -1 when the process did not end normally, so a crash never matches an expected code.
    int code = -1;
    QString out;
    QString err;
};

// Waits at most 60 seconds per run. The output is read as UTF-8 so that umlauts and "Ω" compare
// with the expected strings.
CommandRun RunExport(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(BLW_EXPORT_EXE), args);
    EXPECT_TRUE(p.waitForFinished(60000)) << args.join(' ').toStdString();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

void WriteFile(const QString& name, const QByteArray& content)
{
    QFile f(name);
    // ASSERT_TRUE only leaves this helper; the QFile closes when it goes out of scope.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

} // namespace

TEST(ExportCommand, ExitCodesAndMessages)
{
    int copy = -1;
    int form = -1;
    QString database;
    {
        // The inner block destroys the database object before any run, so the command can open the
        // embedded database itself. The runs without --database find it through the settings
        // written here.
        exporttest::ExportDb db;
        copy = db.AddCopy("Erika", {{"Name", "Erika Mustermann"}, {"Ort", "Bonn"}});
        form = db.FormularID;
        database = db.Path();
    } // the data module writes the database into the settings and detaches
    const QString dir = testenv::makeDir("cli");
    // Row 3 (Berta) has too few values and row 5 holds "Ω"; the header counts as row 1. The
    // lower-case "betrag" still matches the field.
    WriteFile(dir + "/rows.csv", "Name;betrag;Ort;Extra\r\n"
                                 "Anna;1,00;Bonn;x\r\n"
                                 "Berta;2,00;Köln\r\n"
                                 "Carl;3,00;Ulm;y\r\n"
                                 "\xce\xa9mega;4,00;Athen;z\r\n"
                                 "Dora;5,00;Kiel;\r\n");
    // An existing file that is no database leads to the "could not be opened" message instead of
    // "not found".
    WriteFile(dir + "/keine-datenbank.gdb", "Das ist keine Datenbank.");
    const QString csv = dir + "/rows.csv";
    const QString pdf = dir + "/out.pdf";
    const QString id = QString::number(copy);
    const QString formId = QString::number(form);

    struct Case {
        QStringList args;
        int code;
        QString err;   // contained in standard error
        QString out;   // contained in standard output
        bool usage;    // the usage text follows on standard error
    };
    const QString missingDb = dir + "/fehlt.gdb";
    const QString badDb = dir + "/keine-datenbank.gdb";
    // The codes seen here are 0 for success, 1 for faults in the arguments (with the usage text),
    // 2 for faults in the data and 3 for an output that cannot be written. With "--store name",
    // five rows lose Berta and Ωmega, giving 3 filled, 3 stored and 2 skipped.
    const std::vector<Case> cases = {
        {{}, 1, "Geben Sie entweder --copy oder --form an.", "", true},
        {{"--copy", id, "--output"}, 1, "--output erwartet einen Wert.", "", true},
        {{"--help"}, 0, "", "blattwerk-export [--database VERBINDUNG] --copy NR", false},
        {{"--copy", id, "--output", pdf}, 0, "", "", false},
        {{"--copy", id, "--output", pdf, "--paper", "--database", database}, 0, "", "", false},
        {{"--copy", "99999", "--output", pdf}, 2,
         "Das ausgefüllte Formular (Nr. 99999) ist nicht mehr in der Datenbank vorhanden.", "", false},
        {{"--database", missingDb, "--copy", id, "--output", pdf}, 2,
         QString("Die Datenbank \"%1\" wurde nicht gefunden.").arg(missingDb), "", false},
        {{"--database", badDb, "--copy", id, "--output", pdf}, 2,
         QString("Die Datenbank \"%1\" konnte nicht geöffnet werden:").arg(badDb), "", false},
        {{"--copy", id, "--output", dir + "/fehlt/out.pdf"}, 3,
         QString("Die Datei \"%1\" konnte nicht geschrieben werden.").arg(dir + "/fehlt/out.pdf"), "", false},
        {{"--form", formId, "--csv", csv, "--output", pdf, "--store", "name"}, 0,
         "Zeile 3: ", "3 Zeilen ausgefüllt, 3 gespeichert, 2 übersprungen.", false},
        {{"--form", formId, "--csv", csv, "--output", pdf, "--store", "Nummer"}, 1,
         QString("Die CSV-Datei \"%1\" hat keine Spalte \"Nummer\" (--store).").arg(csv), "", true},
        {{"--form", formId, "--csv", dir + "/fehlt.csv", "--output", pdf}, 2, dir + "/fehlt.csv", "", false},
        {{"--form", "99999", "--csv", csv, "--output", pdf}, 2,
         "Das Formular (Nr. 99999) ist nicht mehr in der Datenbank vorhanden.", "", false},
        {{"--form", formId, "--csv", csv, "--output", dir}, 3,
         QString("Die Datei \"%1\" konnte nicht geschrieben werden.").arg(dir), "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // Removing the PDF first lets the check below see only what this run wrote. A file is
        // expected only for code 0 and only when pdf itself was the output.
        QFile::remove(pdf);
        const CommandRun r = RunExport(c.args);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(c.out)) << r.out.toStdString();
        // "Aufruf:" marks the usage text.
        EXPECT_EQ(r.err.contains("Aufruf:"), c.usage) << r.err.toStdString();
        EXPECT_EQ(QFile::exists(pdf), c.code == 0 && c.args.contains(pdf));
    }

    // The last successful batch: three rows in the file, and the row that
    // the database cannot hold named by its number.
    const CommandRun batch = RunExport({"--form", formId, "--csv", csv, "--output", pdf});
    // Only Berta fails here, so four rows at two pages each give 8 pages. pages[4] is the first
    // page of the third filled row: Anna 0, Carl 2, Ωmega 4.
    EXPECT_EQ(batch.code, 0);
    EXPECT_TRUE(batch.err.contains("Zeile 3: ")) << batch.err.toStdString();
    EXPECT_FALSE(batch.err.contains("Zeile 5: ")) << "nothing is stored, so every character fits";
    const auto pages = rt::ReadPdf(pdf);
    ASSERT_EQ(pages.size(), 8u);
    EXPECT_FALSE(rt::FindText(pages[0], "Anna").isNull());
    EXPECT_FALSE(rt::FindText(pages[4], "Ωmega").isNull());

    // While another process (here: this test) has the embedded database
    // open, the command cannot use it and says why.
    datatest::Probe probe(database);
    const CommandRun busy = RunExport({"--copy", id, "--output", pdf});
    EXPECT_EQ(busy.code, 2);
    EXPECT_TRUE(busy.err.contains(QString("Die Datenbank \"%1\" ist von einem anderen Programm (Blattwerk) geöffnet.")
                                      .arg(database)))
        << busy.err.toStdString();
    // Erika comes from the setup, and Anna, Carl and Dora come from the single "--store name" run.
    // The other runs store nothing.
    EXPECT_EQ(probe.rows(QString("SELECT BEZEICHNUNG FROM BLW_INHALT WHERE FORMULARID = %1 ORDER BY ID").arg(form)),
              QStringList({"Erika", "Anna", "Carl", "Dora"}));
}
