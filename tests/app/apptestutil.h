#pragma once
// A running program for the application tests: the main window and the data
// module on a database of this test process (a fresh start creates it in the
// temporary data folder), plus helpers that fill it through the stored
// records and look at the tree as the user sees it.
#include "app/frmblattwerkmain.h"
#include "app/uebersichtview.h"
#include "data/blwrecords.h"
#include "data/dmmain.h"
#include "scriptedresponder.h"
#include "support/widgets/application.h"
#include "support/formatsettings.h"
#include "support/widgets/nvxbitbtn.h"
#include "support/settingsstore.h"
#include "testenv.h"
#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace apptest {

// The answer of a driven window: its result code.
inline nvx::DialogAnswer answerOf(int result)
{
    nvx::DialogAnswer a;
    a.result = result;
    return a;
}

// Answers the window request of a Window: shows it, runs steps, and gives
// back the window's result.
template <typename Window>
nvx::DialogAnswer driveWindow(const nvx::DialogRequest& q, const std::function<void(Window&)>& steps)
{
    auto* w = qobject_cast<Window*>(q.dialog);
    EXPECT_NE(w, nullptr);
    if (!w)
        return {};
    w->show();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    steps(*w);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return answerOf(w->result());
}

inline int addGruppe(const QString& name, int programmId = 9)
{
    TBLWGruppe g;
    g.SetBezeichnung(name);
    g.SetProgrammID(programmId);
    g.Save();
    return g.ID;
}

inline int addFormular(int gruppe, const QString& name)
{
    TBLWFormular f;
    f.SetBezeichnung(name);
    f.SetGruppeID(gruppe);
    f.Save();
    return f.ID;
}

inline int addInhalt(int formular, const QString& name, const QDateTime& erstellt = {})
{
    TBLWInhalt i;
    i.SetBezeichnung(name);
    i.SetFormularID(formular);
    i.Save();
    if (erstellt.isValid()) {
        i.SetErstellt(nvx::ToDateTime(erstellt));
        i.Save();
    }
    return i.ID;
}

// One value of a query in its own transaction.
inline int queryInt(const QString& sql)
{
    fb::Statement q(&dmMain->dbMandant, &dmMain->ibtrDefault);
    dmMain->ibtrDefault.start();
    q.prepare(sql);
    q.execute();
    const int value = q.asInt(0);
    q.close();
    dmMain->ibtrDefault.commit();
    return value;
}

inline int countRows(const QString& table, const QString& where = {})
{
    return queryInt(
        QStringLiteral("SELECT COUNT(*) FROM %1%2").arg(table, where.isEmpty() ? QString() : " WHERE " + where));
}

// The tree as the user sees it, depth first; children indented by two
// blanks, "+" before a collapsed node with children, "-" before an
// expanded one.
inline QStringList treeLines(const TfrmBlattwerkMain& w)
{
    QStringList lines;
    const QAbstractItemModel* m = w.vstUebersicht->model();
    std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int depth) {
        for (int r = 0; r < m->rowCount(parent); ++r) {
            const QModelIndex i = m->index(r, 0, parent);
            QString mark = m->hasChildren(i) ? (w.vstUebersicht->isExpanded(i) ? "-" : "+") : "";
            QString line = QString(2 * depth, ' ') + mark + i.data().toString();
            const QString date = m->index(r, 1, parent).data().toString();
            if (!date.isEmpty())
                line += " | " + date;
            lines << line;
            walk(i, depth + 1);
        }
    };
    walk({}, 0);
    return lines;
}

inline QString selectedText(const TfrmBlattwerkMain& w)
{
    const int n = w.SelectedNode();
    return n < 0 ? QString() : w.Model()->node(n).Bezeichnung;
}

// Delivers posted events (the refresh notification among them).
inline void processEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The program as started: title, main window, data module; shown.
class ProgramFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        nvx::TApplication::SetTitle(QStringLiteral("NVX-Blattwerk"));
        window = std::make_unique<TfrmBlattwerkMain>();
        dataModule = std::make_unique<TdmMain>();
        window->show();
        processEvents();
    }
    void TearDown() override
    {
        dataModule.reset();
        window.reset();
    }

    ScriptedResponder responder;
    std::unique_ptr<TfrmBlattwerkMain> window;
    std::unique_ptr<TdmMain> dataModule;
};

} // namespace apptest
