#pragma once
// A database with one form and stored copies of it, for the tests of the
// export: the data module is open on a copy of a new database.
#include "data/blwrecords.h"
#include "datatestutil.h"
#include "model/formular.h"
#include "model/inhalttext.h"
#include "reporttestutil.h"
#include "../../bench/fbbare.h"

#include <memory>

namespace exporttest {

// Two pages: A4 portrait with a red background that is shown but not
// printed, A5 landscape with a printed one; three input fields and one
// computed field.
inline QString SampleFormText()
{
    blw::TFormular form;
    blw::TFormularPage* p1 = form.Pages(form.AddPage());
    p1->Name = "Vorderseite";
    p1->Picture = rt::SolidPicture(Qt::red);
    p1->PrintBackPicture = false;
    rt::AddField(p1, "Name", 20, 30);
    rt::AddField(p1, "Betrag", 190, 50, blw::taRightJustify);
    blw::TFormularPage* p2 = form.Pages(form.AddPage());
    p2->Name = "Rückseite";
    p2->Width = 210;
    p2->Height = 148;
    p2->Orientation = blw::poLandscape;
    p2->Picture = rt::SolidPicture(Qt::blue);
    rt::AddField(p2, "Ort", 105, 40, blw::taCenter);
    rt::AddField(p2, "Gruss", 20, 100)->Text = "'Grüße aus ' + <Ort>";
    return form.SaveToText();
}

struct ExportDb {
    std::unique_ptr<TdmMain> dm = datatest::dataModuleOnNewDatabase(QStringLiteral("export"));
    int GruppeID = -1;
    int FormularID = -1;

    ExportDb()
    {
        TBLWGruppe g;
        g.SetBezeichnung("Steuer");
        g.SetProgrammID(dm->ProgrammID());
        g.Save();
        GruppeID = g.ID;
        TBLWFormular f;
        f.SetBezeichnung("Antrag");
        f.SetGruppeID(g.ID);
        f.SetDaten(SampleFormText());
        f.Save();
        FormularID = f.ID;
    }

    int AddCopy(const QString& name, const QList<blw::TInhaltRow>& rows)
    {
        TBLWInhalt i;
        i.SetBezeichnung(name);
        i.SetFormularID(FormularID);
        i.SetDaten(blw::WriteInhalt(rows));
        i.Save();
        return i.ID;
    }

    QString Path() const { return dm->DatabaseName(); }

    // Commits no longer wait for the disk: for tests that commit once per
    // row and are about the rows, not the disk.
    void WithoutForcedWrites()
    {
        const QString path = Path();
        dm.reset();
        const nvx::TBlattwerkSettings s;
        fbbare::setForcedWrites(path.toStdString(), s.DatabaseUser.toStdString(), s.DatabasePassword.toStdString(),
                                false);
        dm = std::make_unique<TdmMain>();
        EXPECT_EQ(dm->DatabaseName(), path);
    }
};

} // namespace exporttest
