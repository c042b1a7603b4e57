// At start-up the work that the last run could not store is offered, each
// file once and oldest first: Yes opens its window with the work, changed
// and not stored; No deletes the file; closing the question keeps it for
// the next start. Files of another database are left alone.
#include "app/recovery.h"
#include "apptestutil.h"
#include "designer/frmformular.h"
#include "fillin/window/frminhalt.h"
#include "model/formular.h"
#include "support/recoveryfile.h"
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QThread>

using namespace apptest;

namespace {

class Recovery : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        QDir(nvx::TRecoveryFile::Folder()).removeRecursively();
    }

    nvx::TRecoveryData write(const QString& kind, int record, int parent, const QString& name, const QString& content,
                             const QString& database = {})
    {
        nvx::TRecoveryData d;
        d.Kind = kind;
        d.Database = database.isEmpty() ? dmMain->DatabaseName() : database;
        d.RecordID = record;
        d.ParentID = parent;
        d.Bezeichnung = name;
        d.Title = name;
        d.Content = content;
        nvx::TRecoveryFile::Write(d);
        QThread::msleep(5); // one after the other
        return d;
    }

    static QString question(const nvx::TRecoveryData& d)
    {
        return QStringLiteral("Es gibt ungesicherte Änderungen an „%1“ vom %2. Wiederherstellen?")
            .arg(d.Title, d.Written.toString("dd.MM.yyyy HH:mm"));
    }
};

QString formText(const QString& markName)
{
    blw::TFormular f;
    blw::TFormularPage* page = f.Pages(f.AddPage());
    page->Name = "Seite 1";
    blw::TTextmark* m = page->Textmarks(page->AddTextmark());
    m->Name = markName;
    m->Left = 30;
    m->Top = 40;
    return f.SaveToText();
}

} // namespace

TEST_F(Recovery, EachFileIsOfferedOnceOldestFirst)
{
    const int gruppe = addGruppe("Steuer");
    const int antrag = addFormular(gruppe, "Antrag");
    const nvx::TRecoveryData form = write("Formular", -1, gruppe, "Neuer Antrag", formText("Betrag"));
    const nvx::TRecoveryData copy = write("Inhalt", -1, antrag, "Entwurf", "");
    const nvx::TRecoveryData later = write("Formular", -1, gruppe, "Später", formText("Datum"));
    const nvx::TRecoveryData other = write("Formular", -1, gruppe, "Fremd", formText("X"), "/andere/Datenbank.gdb");

    responder.answer(nvx::mrYes);
    responder.answerWith([&](const nvx::DialogRequest& q) {
        return driveWindow<TfrmFormular>(q, [&](TfrmFormular& f) {
            EXPECT_EQ(f.dbedtBez->text(), "Neuer Antrag");
            EXPECT_EQ(f.Formular().SaveToText(), form.Content);
            EXPECT_EQ(f.Record().GruppeID(), gruppe);
            f.actSaveAndClose->trigger();
            EXPECT_FALSE(f.isVisible());
        });
    });
    responder.answer(nvx::mrNo);
    responder.answer(nvx::mrCancel);
    OfferRecoveryFiles(window.get());
    processEvents();

    const auto& asked = responder.asked();
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[0].text, question(form));
    EXPECT_EQ(asked[0].type, nvx::TMsgDlgType::mtConfirmation);
    EXPECT_EQ(asked[2].text, question(copy));
    EXPECT_EQ(asked[3].text, question(later));
    EXPECT_EQ(countRows("BLW_FORMULAR", "BEZEICHNUNG = 'Neuer Antrag'"), 1);
    EXPECT_TRUE(treeLines(*window).contains("  Neuer Antrag"));
    EXPECT_FALSE(QFileInfo::exists(form.FileName)); // stored
    EXPECT_FALSE(QFileInfo::exists(copy.FileName)); // No
    EXPECT_TRUE(QFileInfo::exists(later.FileName)); // asked again next time
    EXPECT_TRUE(QFileInfo::exists(other.FileName)); // not this database's

    responder.clear();
    responder.answer(nvx::mrNo);
    OfferRecoveryFiles(window.get());
    ASSERT_EQ(responder.asked().size(), 1u);
    EXPECT_EQ(responder.last().text, question(later));
    EXPECT_FALSE(QFileInfo::exists(later.FileName));
}
