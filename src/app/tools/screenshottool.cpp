// Helper of scripts/screenshot (not part of the program):
//   blw-screenshot-tool seed         fills the database of the current HOME
//                                    with a few groups, forms and copies
//   blw-screenshot-tool grab FILE    saves the whole screen as a PNG picture
//   blw-screenshot-tool show FILE    shows the main window on that database
//                                    with every form open and a copy
//                                    selected, and saves the screen
#include "app/frmblattwerkmain.h"
#include "app/uebersichtview.h"
#include "data/blwrecords.h"
#include "data/dmmain.h"
#include "support/widgets/application.h"
#include "support/formatsettings.h"
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdio>

namespace {

// Stores a new group with SetProgrammID 9 and returns the identifier it holds after Save; formular
// uses that identifier as the parent.
int gruppe(const QString& name)
{
    TBLWGruppe g;
    g.SetBezeichnung(name);
    g.SetProgrammID(9);
    g.Save();
    return g.ID;
}

// Stores a form under the given group and returns its identifier, which inhalt then takes as the
// parent of a copy.
int formular(int gruppeId, const QString& name)
{
    TBLWFormular f;
    f.SetBezeichnung(name);
    f.SetGruppeID(gruppeId);
    f.Save();
    return f.ID;
}

// The creation time is set only after the record has been stored once, so the second Save writes
// the chosen date at 9:30.
void inhalt(int formularId, const QString& name, const QDate& date)
{
    TBLWInhalt i;
    i.SetBezeichnung(name);
    i.SetFormularID(formularId);
    i.Save();
    i.SetErstellt(nvx::ToDateTime(QDateTime(date, QTime(9, 30))));
    i.Save();
}

// Builds three groups with forms and copies and a fourth group left empty; a form with no copies
// shows as a leaf. Returns 1 before anything is written when the data module is not connected.
int seed(int argc, char** argv)
{
    nvx::TApplication app(argc, argv);
    TdmMain dm;
    if (!dm.Connected()) {
        std::fprintf(stderr, "Die Datenbank ist nicht geöffnet.\n");
        return 1;
    }
    const int steuer = gruppe("Steuererklärung");
    const int est = formular(steuer, "Einkommensteuer Mantelbogen");
    inhalt(est, "Erklärung 2022", QDate(2023, 5, 12));
    inhalt(est, "Erklärung 2023", QDate(2024, 4, 28));
    const int anlageN = formular(steuer, "Anlage N");
    inhalt(anlageN, "Arbeitgeber Müller GmbH", QDate(2024, 4, 28));
    formular(steuer, "Anlage Vorsorgeaufwand");

    const int bank = gruppe("Bank");
    const int ueberweisung = formular(bank, "Überweisung");
    inhalt(ueberweisung, "Miete Januar", QDate(2024, 1, 2));
    inhalt(ueberweisung, "Miete Februar", QDate(2024, 2, 1));
    inhalt(ueberweisung, "Strom Abschlag", QDate(2024, 2, 15));
    formular(bank, "Lastschriftmandat");

    const int versicherung = gruppe("Versicherungen");
    const int schaden = formular(versicherung, "Schadensmeldung Kfz");
    inhalt(schaden, "Parkrempler Marktplatz", QDate(2023, 11, 7));
    gruppe("Vereine");
    return 0;
}

// Grabs window 0 of the primary screen, which is the whole screen, and saves it as PNG under
// argv[2]; main calls this only when argc > 2. A missing screen or a failed save gives exit code
// 1.
int grab(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || !screen->grabWindow(0).save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "Der Bildschirm konnte nicht gespeichert werden.\n");
        return 1;
    }
    return 0;
}

int show(int argc, char** argv)
{
    nvx::TApplication app(argc, argv);
    nvx::TApplication::SetTitle(QStringLiteral("NVX-Blattwerk"));
    TfrmBlattwerkMain window;
    TdmMain dm;
    window.show();
    window.setGeometry(window.screen()->geometry()); // no window manager maximises it
    const QString file = QString::fromLocal8Bit(argv[2]);
    int rc = 1;
    // After 1500 ms every node is expanded, so the view asks the model for the rows of unread
    // forms, and the seeded copy is selected. The inner timer waits another 1000 ms before it
    // grabs the screen.
    QTimer::singleShot(1500, [&] {
        window.vstUebersicht->expandAll();
        for (int n = 0; n < window.Model()->nodeCount(); ++n)
            if (window.Model()->node(n).Bezeichnung == QStringLiteral("Erklärung 2023"))
                window.SelectByID(window.Model()->node(n).ID);
        QTimer::singleShot(1000, [&] {
            rc = window.screen()->grabWindow(0).save(file, "PNG") ? 0 : 1;
            app.quit();
        });
    });
    app.exec();
    // rc stays 1 unless the grab was saved. The lambdas capture locals by reference; this holds
    // because exec returns only after the inner timer calls quit.
    return rc;
}

} // namespace

// The mode comes from argv[1]; grab and show also need a file name in argv[2]. Any other call
// prints the usage line and returns 2.
int main(int argc, char** argv)
{
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "seed")
        return seed(argc, argv);
    if (mode == "grab" && argc > 2)
        return grab(argc, argv);
    if (mode == "show" && argc > 2)
        return show(argc, argv);
    std::fprintf(stderr, "Aufruf: %s seed | grab DATEI | show DATEI\n", argv[0]);
    return 2;
}
