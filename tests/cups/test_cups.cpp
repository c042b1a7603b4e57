// Printing through a real print queue: the private CUPS server of the tests
// (scripts/cupsd-start, run by the ctest fixture "cupsd") with cups-filters'
// generic PDF driver, whose default paper is Letter, writing every job into
// a PDF file of its own. Every page must come out on its own paper with
// every value at its millimetre position.
#include "app/frmdruckerausgleich.h"
#include "fillin/buildreport.h"
#include "fillin/fieldproof.h"
#include "report/frxrender.h"
#include "report/preview/frxprint.h"
#include "report/preview/frxprintjob.h"
#include "report/preview/frxtestpage.h"
#include "pdfimages.h"
#include "reporttestutil.h"
#include "scriptedresponder.h"
#include "support/printeroffset.h"
#include "support/widgets/nvxbitbtn.h"
#include <QBuffer>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPrintEngine>
#include <QPrinter>
#include <QProcess>
#include <QThread>
#include <QTextStream>
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <map>

using namespace blw;

namespace {

constexpr double kTolerance = 0.3; // mm

struct CupsServer {
    QString server; // 127.0.0.1:port
    QString queue;
    QString out; // the folder the jobs are written to
};

// The server of cups.env, or nothing without one.
std::optional<CupsServer> cupsServer()
{
    QString envFile = qEnvironmentVariable("BLW_TEST_CUPS_ENV");
#ifdef BLW_TEST_CUPS_ENV_DEFAULT
    if (envFile.isEmpty())
        envFile = QStringLiteral(BLW_TEST_CUPS_ENV_DEFAULT);
#endif
    QFile f(envFile);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    CupsServer s;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const qsizetype eq = line.indexOf(u'=');
        const QString key = line.left(eq), value = line.mid(eq + 1);
        if (key == QLatin1String("CUPS_SERVER"))
            s.server = value;
        else if (key == QLatin1String("BLW_TEST_CUPSQUEUE"))
            s.queue = value;
        else if (key == QLatin1String("BLW_TEST_CUPSOUT"))
            s.out = value;
    }
    if (s.server.isEmpty() || s.queue.isEmpty())
        return std::nullopt;
    return s;
}

// The job files of the queue by job number.
std::map<int, QString> jobFiles(const QString& folder)
{
    std::map<int, QString> files;
    const QStringList names = QDir(folder).entryList({QStringLiteral("job-*.pdf")}, QDir::Files);
    for (const QString& name : names)
        files[name.mid(4, name.size() - 8).toInt()] = folder + u'/' + name;
    return files;
}

class PrintQueue : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_server = cupsServer();
        // Before the first printer is asked for: the print support reads
        // the server once.
        if (s_server)
            qputenv("CUPS_SERVER", s_server->server.toLocal8Bit());
    }

    void SetUp() override
    {
        if (!s_server)
            GTEST_SKIP() << "kein CUPS-Server der Tests (über ctest starten)";
        m_before = jobFiles(s_server->out);
    }

    // Waits for count new jobs and returns their files in job order.
    std::vector<QString> newJobs(size_t count)
    {
        QElapsedTimer timer;
        timer.start();
        std::vector<QString> files;
        while (timer.elapsed() < 60000) {
            files.clear();
            for (const auto& [number, file] : jobFiles(s_server->out))
                if (!m_before.count(number))
                    files.push_back(file);
            if (files.size() >= count)
                break;
            QThread::msleep(100);
        }
        return files;
    }

    // Prints the report through the print dialog as it opens and waits for
    // its one job; empty when none came.
    QString printedJob(TfrxReport& report)
    {
        ScriptedResponder responder;
        responder.answer(1);
        EXPECT_TRUE(PrintReport(report));
        const std::vector<QString> jobs = newJobs(1);
        EXPECT_EQ(jobs.size(), 1u);
        return jobs.empty() ? QString() : jobs[0];
    }

    static std::optional<CupsServer> s_server;
    std::map<int, QString> m_before;
};

std::optional<CupsServer> PrintQueue::s_server;

// A form with an A4 page, an A4 page across and an A5 page, filled.
void buildMixedForm(TFormular& form, TfrxReport& report)
{
    rt::AddField(rt::AddFormPage(form, 210, 297, poPortrait), "Eins", 20, 30);
    rt::AddField(rt::AddFormPage(form, 297, 210, poLandscape), "Zwei", 250, 180);
    rt::AddField(rt::AddFormPage(form, 148, 210, poPortrait), "Drei", 20, 190);
    BuildReport(report, form, "Gemischt", FieldValuesOf({{"Eins", "Eins"}, {"Zwei", "Zwei"}, {"Drei", "Drei"}}));
    report.Prepare();
}

// A CUPS command line tool (lpadmin, cupsreject) on the tests' server;
// its error output when it fails.
QString cupsTool(const QString& tool, const QStringList& arguments)
{
    QProcess p;
    p.start(tool, arguments);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return tool + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAllStandardError());
    return {};
}

// A page of text values "Seite N" on A4 or A5 (width 210 or 148).
void addNamedPage(TFormular& form, int width, const QString& value)
{
    rt::AddField(rt::AddFormPage(form, width, width == 210 ? 297 : 210, poPortrait), value, 20, 30);
}

} // namespace

// Every page asks for its own paper: the A4 pages come out on A4, the page
// across turned onto it, the A5 page on A5, though the queue's paper is
// Letter; every value lands within 0.3 mm. The dialog opens on the first
// page's paper and offers the three pages.
TEST_F(PrintQueue, EveryPageOnItsOwnPaper)
{
    TFormular form;
    TfrxReport report;
    buildMixedForm(form, report);
    ScriptedResponder responder;
    responder.answerWith([&](const nvx::DialogRequest& q) {
        EXPECT_EQ(q.printer->printerName(), s_server->queue);
        EXPECT_EQ(q.printer->outputFormat(), QPrinter::NativeFormat);
        EXPECT_EQ(q.printer->pageLayout().pageSize().id(), QPageSize::A4);
        EXPECT_EQ(q.printer->pageLayout().orientation(), QPageLayout::Portrait);
        EXPECT_EQ(q.pageCount, 3);
        return nvx::DialogAnswer{1, {}, {}};
    });
    ASSERT_TRUE(PrintReport(report));

    // Two papers, two jobs, in page order.
    const std::vector<QString> jobs = newJobs(2);
    ASSERT_EQ(jobs.size(), 2u);
    const auto a4 = rt::ReadPdf(jobs[0]);
    const auto a5 = rt::ReadPdf(jobs[1]);
    ASSERT_EQ(a4.size(), 2u);
    ASSERT_EQ(a5.size(), 1u);
    for (const rt::PdfPage& page : a4) {
        EXPECT_NEAR(page.sizeMm.width(), 210, kTolerance);
        EXPECT_NEAR(page.sizeMm.height(), 297, kTolerance);
    }
    EXPECT_NEAR(a5[0].sizeMm.width(), 148, kTolerance);
    EXPECT_NEAR(a5[0].sizeMm.height(), 210, kTolerance);

    const QRectF eins = rt::FindText(a4[0], "Eins");
    ASSERT_FALSE(eins.isNull());
    EXPECT_NEAR(eins.left(), 20, kTolerance);
    EXPECT_NEAR(eins.top(), 30, kTolerance);
    // Turned a quarter to the left: the page's left edge at the bottom of
    // the sheet, its top edge at the sheet's left.
    const QRectF zwei = rt::FindText(a4[1], "Zwei");
    ASSERT_FALSE(zwei.isNull());
    EXPECT_NEAR(zwei.left(), 180, kTolerance);
    EXPECT_NEAR(zwei.bottom(), 297 - 250, kTolerance);
    const QRectF drei = rt::FindText(a5[0], "Drei");
    ASSERT_FALSE(drei.isNull());
    EXPECT_NEAR(drei.left(), 20, kTolerance);
    EXPECT_NEAR(drei.top(), 190, kTolerance);
}

// A range the dialog hands on to the queue as "page-ranges" is chosen here:
// page 3 alone goes out on A5; a range of none of the pages prints nothing
// and says so.
TEST_F(PrintQueue, PageRangeOfTheQueue)
{
    TFormular form;
    TfrxReport report;
    buildMixedForm(form, report);
    const auto withRange = [](const QString& ranges) {
        return [ranges](const nvx::DialogRequest& q) {
            q.printer->printEngine()->setProperty(QPrintEngine::PrintEnginePropertyKey(0xfe00),
                                                  QStringList{QStringLiteral("page-ranges"), ranges});
            return nvx::DialogAnswer{1, {}, {}};
        };
    };
    {
        ScriptedResponder responder;
        responder.answerWith(withRange(QStringLiteral("3")));
        ASSERT_TRUE(PrintReport(report));
    }
    const std::vector<QString> jobs = newJobs(1);
    ASSERT_EQ(jobs.size(), 1u);
    const auto pages = rt::ReadPdf(jobs[0]);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NEAR(pages[0].sizeMm.width(), 148, kTolerance);
    EXPECT_EQ(rt::PageText(pages[0]), "Drei");

    m_before = jobFiles(s_server->out);
    ScriptedResponder responder;
    responder.answerWith(withRange(QStringLiteral("5-7")));
    responder.answer(nvx::mrOk);
    EXPECT_FALSE(PrintReport(report));
    ASSERT_EQ(responder.asked().size(), 2u);
    EXPECT_EQ(responder.asked()[1].text,
              "Die Seiten 5-7 gibt es nicht: der Ausdruck hat die Seiten 1 bis 3. Es wurde nichts gedruckt.");
    QThread::msleep(1500);
    EXPECT_TRUE(newJobs(0).empty());
}

// The print dialog opens on the printer printed on last; a printer that is
// gone leaves the default.
TEST_F(PrintQueue, DialogOpensOnTheLastPrinter)
{
    TFormular form;
    TfrxReport report;
    rt::AddField(rt::AddFormPage(form, 210, 297, poPortrait), "Eins", 20, 30);
    BuildReport(report, form, "Zuletzt", FieldValuesOf({{"Eins", "Eins"}}));
    report.Prepare();
    const QString second = s_server->queue + QStringLiteral("-2");
    {
        ScriptedResponder responder;
        responder.answerWith([&](const nvx::DialogRequest& q) {
            EXPECT_EQ(q.printer->printerName(), s_server->queue);
            q.printer->setPrinterName(second);
            return nvx::DialogAnswer{1, {}, {}};
        });
        ASSERT_TRUE(PrintReport(report));
    }
    ASSERT_EQ(newJobs(1).size(), 1u);
    m_before = jobFiles(s_server->out);
    {
        ScriptedResponder responder;
        responder.answerWith([&](const nvx::DialogRequest& q) {
            EXPECT_EQ(q.printer->printerName(), second);
            return nvx::DialogAnswer{0, {}, {}};
        });
        EXPECT_FALSE(PrintReport(report));
    }
    nvx::WriteLastPrinter(QStringLiteral("Gibt-es-nicht"));
    ScriptedResponder responder;
    responder.answerWith([&](const nvx::DialogRequest& q) {
        EXPECT_EQ(q.printer->printerName(), s_server->queue);
        return nvx::DialogAnswer{0, {}, {}};
    });
    EXPECT_FALSE(PrintReport(report));
}

// Calibration with scale, through the queue: the test page goes out, the
// user measures where its crosses landed on a printer that moves its
// output 1 mm to the right and prints it 2 % narrower (and 0.5 mm higher,
// 1 % taller), and enters that; a value printed at 190 mm then lands at
// 190 mm on that printer, on an upright page and on a page across turned
// onto the paper. The PDF export stays as it was.
TEST_F(PrintQueue, CalibratedWithScaleEveryValueLandsWhereMeant)
{
    const nvx::TPrinterAxis across{1, 0.98}, down{-0.5, 1.01};
    const auto onPaper = [&](QPointF sent) { return QPointF(across.Landed(sent.x()), down.Landed(sent.y())); };
    nvx::WritePrinterCalibrations({});
    {
        TfrmDruckerausgleich dlg(nullptr, {s_server->queue});
        ScriptedResponder responder;
        responder.answerWith([&](const nvx::DialogRequest& q) {
            EXPECT_EQ(q.printer->printerName(), s_server->queue);
            return nvx::DialogAnswer{1, {}, {}};
        });
        dlg.btnTestseite->click();
        const std::vector<QString> jobs = newJobs(1);
        ASSERT_EQ(jobs.size(), 1u);
        // Measured to a tenth of a millimetre, as a ruler tells.
        const auto ruler = [](double mm) { return std::round(mm * 10) / 10; };
        const QPointF one = onPaper(rt::CrossCentreMm(jobs[0], 0, kTestCross1Mm));
        const QPointF two = onPaper(rt::CrossCentreMm(jobs[0], 0, kTestCross2Mm));
        dlg.edtKreuz1Links->setValue(ruler(one.x()));
        dlg.edtKreuz1Oben->setValue(ruler(one.y()));
        dlg.edtKreuz2Links->setValue(ruler(two.x()));
        dlg.edtKreuz2Oben->setValue(ruler(two.y()));
        dlg.btnUbernehmen->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    m_before = jobFiles(s_server->out);

    TFormular form;
    TfrxReport report;
    rt::AddField(rt::AddFormPage(form, 210, 297, poPortrait), "Betrag", 190, 250, taRightJustify);
    rt::AddField(rt::AddFormPage(form, 297, 210, poLandscape), "Quer", 250, 180);
    BuildReport(report, form, "Ausgeglichen", FieldValuesOf({{"Betrag", "1.234,56"}, {"Quer", "Quer"}}));
    report.Prepare();
    const QString job = printedJob(report);
    ASSERT_FALSE(job.isEmpty());
    const auto pages = rt::ReadPdf(job);
    ASSERT_EQ(pages.size(), 2u);
    const QRectF betrag = rt::FindText(pages[0], "1.234,56");
    ASSERT_FALSE(betrag.isNull());
    EXPECT_NEAR(onPaper(betrag.topRight()).x(), 190, kTolerance);
    EXPECT_NEAR(onPaper(betrag.topRight()).y(), 250, kTolerance);
    // Without the calibration it would have landed 2.8 mm off.
    EXPECT_GT(std::abs(across.Landed(190) - 190), 2.5);
    // Turned a quarter to the left: the page's left edge at the bottom of
    // the sheet, its top edge at the sheet's left; the calibration holds
    // for the sheet's axes.
    const QRectF quer = rt::FindText(pages[1], "Quer");
    ASSERT_FALSE(quer.isNull());
    EXPECT_NEAR(onPaper(quer.bottomLeft()).x(), 180, kTolerance);
    EXPECT_NEAR(onPaper(quer.bottomLeft()).y(), 297 - 250, kTolerance);

    const QString exported = testenv::root() + "/ausgeglichen.pdf";
    report.ExportToPDF(exported, true);
    const auto pdf = rt::ReadPdf(exported);
    ASSERT_EQ(pdf.size(), 2u);
    EXPECT_NEAR(rt::FindText(pdf[0], "1.234,56").right(), 190, kTolerance);
    EXPECT_NEAR(rt::FindText(pdf[0], "1.234,56").top(), 250, kTolerance);
    nvx::WritePrinterCalibrations({});
}

// "Probedruck der Felder" goes through the printer's calibration as every
// print does: on the sheet the frames and names stand where the printer
// would put the fields' values, with no background.
TEST_F(PrintQueue, FieldProofGoesThroughTheCalibration)
{
    const nvx::TPrinterCalibration c{1, -0.5, 1 / 0.98, 1.01};
    nvx::WritePrinterCalibrations({{s_server->queue, c}});
    TFormular form;
    TFormularPage* page = rt::AddFormPage(form);
    page->Picture = rt::SolidPicture(Qt::red);
    TTextmark* plz = rt::AddField(page, "PLZ", 190, 250, taRightJustify);
    plz->CharCount = 5;
    plz->CharSpacing = 6;
    ScriptedResponder responder;
    responder.answer(1);
    ASSERT_TRUE(PrintPreparedPages(FieldProofPages(form), QStringLiteral("Probedruck der Felder")));
    const std::vector<QString> jobs = newJobs(1);
    ASSERT_EQ(jobs.size(), 1u);
    const auto pages = rt::ReadPdf(jobs[0]);
    ASSERT_EQ(pages.size(), 1u);
    const QRectF name = rt::FindText(pages[0], "PLZ");
    ASSERT_FALSE(name.isNull());
    EXPECT_NEAR(name.left(), c.Sent({160, 0}).x(), kTolerance);
    const QImage image = rt::RenderPdfPage(jobs[0], 0, 254).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(rt::RedShare(image), 0);
    const auto sides = rt::DarkRunsMm(image, true, c.Sent({0, 252}).y(), 150, 200);
    ASSERT_EQ(sides.size(), 2u);
    EXPECT_NEAR(sides[0].centreMm, c.Sent({160, 0}).x(), kTolerance);
    EXPECT_NEAR(sides[1].centreMm, c.Sent({190, 0}).x(), kTolerance);
    nvx::WritePrinterCalibrations({});
}

// The job the queue receives is the PDF that the export writes: the
// form's JPEG backgrounds as their own bytes (no decoding, no re-encoding),
// each picture once however many pages show it, the values as text where
// the printer's calibration sends them.
TEST_F(PrintQueue, JobHoldsTheFormsJpegAsItsOwnBytes)
{
    const nvx::TPrinterCalibration c{1, -0.5, 1 / 0.98, 1.01};
    nvx::WritePrinterCalibrations({{s_server->queue, c}});
    const QByteArray first = rt::Encoded(rt::Gradient({420, 594}), "JPG", 85);
    const QByteArray second = rt::Encoded(rt::Noise({210, 297}, true).convertToFormat(QImage::Format_Grayscale8), "JPG",
                                          70);
    TFormular form;
    QList<TInhaltRow> values;
    for (const QByteArray* jpeg : {&first, &second, &first}) {
        TFormularPage* page = rt::AddFormPage(form);
        page->Picture = TPicture::FromJpeg(*jpeg);
        page->PrintBackPicture = true;
        const QString name = QStringLiteral("Betrag%1").arg(form.PageCount());
        rt::AddField(page, name, 150, 40, taRightJustify);
        values.append({name, QStringLiteral("%1.234,56").arg(form.PageCount())});
    }
    TfrxReport report;
    BuildReport(report, form, "Bilder", FieldValuesOf(values));
    report.Prepare();
    const QString jobFile = printedJob(report);
    ASSERT_FALSE(jobFile.isEmpty());

    const auto images = rt::PdfImages(jobFile);
    ASSERT_EQ(images.size(), 3u);
    for (const auto& page : images)
        ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(images[0][0].filter, "/DCTDecode");
    EXPECT_TRUE(images[0][0].raw == first);
    EXPECT_EQ(images[1][0].filter, "/DCTDecode");
    EXPECT_EQ(images[1][0].space, "/DeviceGray");
    EXPECT_TRUE(images[1][0].raw == second);
    EXPECT_TRUE(images[2][0].raw == first);
    QFile job(jobFile);
    ASSERT_TRUE(job.open(QIODevice::ReadOnly));
    const QByteArray bytes = job.readAll();
    EXPECT_EQ(bytes.count(first), 1) << "a picture on several pages is in the job once";
    EXPECT_LT(bytes.size(), (first.size() + second.size()) * 1.05 + 30000);

    const auto pages = rt::ReadPdf(jobFile);
    ASSERT_EQ(pages.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const QRectF betrag = rt::FindText(pages[size_t(i)], QStringLiteral("%1.234,56").arg(i + 1));
        ASSERT_FALSE(betrag.isNull()) << rt::PageText(pages[size_t(i)]).toStdString();
        EXPECT_NEAR(betrag.right(), c.Sent({150, 40}).x(), kTolerance);
        EXPECT_NEAR(betrag.top(), c.Sent({150, 40}).y(), kTolerance);
    }
    nvx::WritePrinterCalibrations({});
}

// Copies and a page range arrive as chosen in the dialog: on one paper the
// queue makes the copies, collated or not; on several papers the copies
// are made here, each paper a job, in order.
TEST_F(PrintQueue, CopiesAndPageRangeArriveAsChosen)
{
    struct Case {
        const char* name;
        std::vector<int> widths; // 210: A4, 148: A5
        int copies;
        bool collate;
        int from, to; // 0: all pages
        std::vector<QStringList> jobs; // the pages' values, job by job
    };
    const std::vector<Case> cases = {
        {"collated", {210, 210, 210}, 2, true, 2, 3, {{"Seite2", "Seite3", "Seite2", "Seite3"}}},
        {"not collated", {210, 210, 210}, 2, false, 2, 3, {{"Seite2", "Seite2", "Seite3", "Seite3"}}},
        {"one page", {210, 210, 210}, 3, true, 1, 1, {{"Seite1", "Seite1", "Seite1"}}},
        {"papers", {210, 148}, 2, true, 0, 0, {{"Seite1"}, {"Seite2"}, {"Seite1"}, {"Seite2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_before = jobFiles(s_server->out);
        TFormular form;
        QList<TInhaltRow> values;
        for (const int width : c.widths) {
            const QString name = QStringLiteral("Seite%1").arg(form.PageCount() + 1);
            addNamedPage(form, width, name);
            values.append({name, name});
        }
        TfrxReport report;
        BuildReport(report, form, "Kopien", FieldValuesOf(values));
        report.Prepare();
        ScriptedResponder responder;
        responder.answerWith([&](const nvx::DialogRequest& q) {
            q.printer->setCopyCount(c.copies);
            q.printer->setCollateCopies(c.collate);
            if (c.from > 0) {
                q.printer->setPrintRange(QPrinter::PageRange);
                q.printer->setFromTo(c.from, c.to);
            }
            return nvx::DialogAnswer{1, {}, {}};
        });
        ASSERT_TRUE(PrintReport(report));
        const std::vector<QString> jobs = newJobs(c.jobs.size());
        ASSERT_EQ(jobs.size(), c.jobs.size());
        for (size_t j = 0; j < jobs.size(); ++j) {
            QStringList texts;
            for (const rt::PdfPage& page : rt::ReadPdf(jobs[j]))
                texts << rt::PageText(page);
            EXPECT_EQ(texts, c.jobs[j]) << "job " << j;
        }
    }
}

// A queue that refuses the job, or is gone once the dialog closes, gives a
// German message that says nothing was printed; nothing is reported as
// printed, no job comes out.
TEST_F(PrintQueue, RefusedOrGoneQueueSaysNothingWasPrinted)
{
    const QString ppd = QStringLiteral("/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd");
    const QString refusing = QStringLiteral("Blattwerk-Abweisend"), gone = QStringLiteral("Blattwerk-Weg");
    for (const QString& queue : {refusing, gone}) {
        ASSERT_EQ(cupsTool(QStringLiteral("lpadmin"), {"-p", queue, "-E", "-v", "blwfile:" + s_server->out, "-P", ppd}),
                  QString());
    }
    ASSERT_EQ(cupsTool(QStringLiteral("cupsreject"), {refusing}), QString());
    TFormular form;
    TfrxReport report;
    addNamedPage(form, 210, QStringLiteral("Seite1"));
    BuildReport(report, form, "Abgewiesen", FieldValuesOf({{"Seite1", "Seite1"}}));
    report.Prepare();
    struct Case {
        QString queue;
        bool removeAfterTheDialog;
        QString message;
    };
    const std::vector<Case> cases = {
        {refusing, false, "Der Drucker \"Blattwerk-Abweisend\" nimmt zurzeit keine Druckaufträge an."},
        {gone, true, "Den Drucker \"Blattwerk-Weg\" gibt es nicht mehr."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queue.toStdString());
        ScriptedResponder responder;
        responder.answerWith([&](const nvx::DialogRequest& q) {
            q.printer->setPrinterName(c.queue);
            EXPECT_EQ(q.printer->printerName(), c.queue);
            if (c.removeAfterTheDialog) {
                EXPECT_EQ(cupsTool(QStringLiteral("lpadmin"), {"-x", c.queue}), QString());
            }
            return nvx::DialogAnswer{1, {}, {}};
        });
        try {
            PrintReport(report);
            ADD_FAILURE() << "printed";
        } catch (const EfrxError& e) {
            EXPECT_TRUE(e.message().startsWith(c.message)) << e.message().toStdString();
            EXPECT_TRUE(e.message().endsWith(QStringLiteral("Es wurde nichts gedruckt."))) << e.message().toStdString();
        }
    }
    cupsTool(QStringLiteral("lpadmin"), {"-x", refusing});
    QThread::msleep(1500);
    EXPECT_TRUE(newJobs(0).empty());
}

// A job is made on the queue before its document is drawn; when the
// document does not come whole (drawing or writing it failed), the job is
// cancelled and nothing of it is printed. A job finished prints.
TEST_F(PrintQueue, JobWithoutItsWholeDocumentIsCancelled)
{
    TFormular form;
    TfrxReport report;
    addNamedPage(form, 210, QStringLiteral("Seite1"));
    BuildReport(report, form, "Abgebrochen", FieldValuesOf({{"Seite1", "Seite1"}}));
    report.Prepare();
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    WritePdfDocument([&]() -> QIODevice& { return buffer; }, "Abgebrochen", report.PreparedPages(), {0},
                     TfrxTarget::Paper);
    ASSERT_GT(pdf.size(), 1000);
    for (const qsizetype written : {qsizetype(0), pdf.size() / 2, pdf.size()}) {
        SCOPED_TRACE(written);
        TfrxCupsJob job(s_server->queue, QStringLiteral("Abgebrochen"), {});
        EXPECT_EQ(job.Document().write(pdf.left(written)), written);
    }
    QThread::msleep(1500);
    EXPECT_TRUE(newJobs(0).empty());
    // None of them waits on the queue for the rest of its document.
    cups_job_t* jobs = nullptr;
    const QByteArray queue = s_server->queue.toUtf8();
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.constData(), 0, CUPS_WHICHJOBS_ACTIVE);
    for (int i = 0; i < count; ++i)
        EXPECT_STRNE(jobs[i].title, "Abgebrochen") << "job " << jobs[i].id << " in state " << jobs[i].state;
    cupsFreeJobs(count, jobs);

    TfrxCupsJob job(s_server->queue, QStringLiteral("Fertig"), {});
    job.Document().write(pdf);
    EXPECT_GT(job.Finish(), 0);
    EXPECT_EQ(newJobs(1).size(), 1u);
}
