#pragma once
// What the benchmarks of the page windows (designer, fill-in window) share:
// a stored form whose pages carry scanned backgrounds, and a counter of the
// paint events a widget gets.
#include "benchscan.h"
#include "data/blwrecords.h"
#include "data/dmmain.h"
#include "model/formular.h"
#include <QEvent>
#include <QObject>
#include <memory>
#include <stdexcept>

// Stores a form of pages A4 pages, each with a scan-like JPEG background at
// 300 dpi and fields marks, in a new group; returns the form's identifier.
inline int storeScannedForm(const QString& name, int pages, int fields)
{
    blw::TFormular def;
    blw::TFontDesc font;
    font.Name = "DejaVu Sans";
    font.SetSize(10);
    font.Color = blw::clBlack;
    for (int p = 0; p < pages; ++p) {
        blw::TFormularPage* page = def.Pages(def.AddPage());
        page->Name = QStringLiteral("Seite %1").arg(p + 1);
        page->Picture = blw::TPicture::FromImageAsJpeg(scannedPage(p + 1, 2), 80);
        for (int i = 0; i < fields; ++i) {
            blw::TTextmark* m = page->Textmarks(page->AddTextmark());
            m->Name = QStringLiteral("Feld %1").arg(p * fields + i + 1);
            m->Font = font;
            m->Left = 20 + (i % 3) * 60;
            m->Top = 20 + 8 * i;
        }
    }
    TBLWGruppe g;
    g.SetBezeichnung(QStringLiteral("Bench ") + name);
    g.SetProgrammID(9);
    g.Save();
    TBLWFormular f;
    f.SetBezeichnung(name);
    f.SetGruppeID(g.ID);
    f.SetDaten(def.SaveToText());
    f.Save();
    return f.ID;
}

// The data module on its default database with such a form stored.
struct ScannedFormBench {
    std::unique_ptr<TdmMain> dm;
    int formularId = -1;

    ScannedFormBench(const QString& name, int pages, int fields) : dm(std::make_unique<TdmMain>())
    {
        if (!dm->Connected())
            throw std::runtime_error("the data module could not create its database");
        formularId = storeScannedForm(name, pages, fields);
    }
};

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++count;
        return false;
    }
};
