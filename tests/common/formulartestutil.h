#pragma once
// The designer on a temporary embedded database: one data module for the
// test process, made on first use in the process's own data folder, and
// helpers that run the designer's class operations with the window driven
// step by step.
#include "data/blwrecords.h"
#include "data/dmmain.h"
#include "designer/frmformular.h"
#include "refreshcounter.h"
#include "scriptedresponder.h"
#include "support/notifications.h"
#include <QApplication>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <type_traits>

namespace formulartest {

inline std::unique_ptr<TdmMain>& dataModuleHolder()
{
    static std::unique_ptr<TdmMain> dm;
    return dm;
}

// Frees the data module while the application still exists.
class DataModuleEnvironment : public ::testing::Environment {
public:
    void TearDown() override { dataModuleHolder().reset(); }
};

inline TdmMain* dataModule()
{
    auto& dm = dataModuleHolder();
    if (!dm) {
        static bool registered = false;
        if (!registered) {
            ::testing::AddGlobalTestEnvironment(new DataModuleEnvironment);
            registered = true;
        }
        dm = std::make_unique<TdmMain>();
    }
    return dm.get();
}

inline void processEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

inline int addGruppe(const QString& name)
{
    TBLWGruppe g;
    g.SetBezeichnung(name);
    g.SetProgrammID(9);
    g.Save();
    return g.ID;
}

inline int addFormular(int gruppe, const QString& name, const QString& daten = {})
{
    TBLWFormular f;
    f.SetBezeichnung(name);
    f.SetGruppeID(gruppe);
    f.SetDaten(daten);
    f.Save();
    return f.ID;
}

inline int countRows(const QString& table)
{
    TdmMain* dm = dataModule();
    fb::Statement q(&dm->dbMandant, &dm->ibtrDefault);
    dm->ibtrDefault.start();
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    q.execute();
    const int value = q.asInt(0);
    q.close();
    dm->ibtrDefault.commit();
    return value;
}

inline TBLWFormular loadFormular(int id)
{
    TBLWFormular f;
    f.Load(id);
    return f;
}

// Answers the designer's window request: shows the window, lets its
// posted messages run, calls steps, then reports whether it closed.
struct DesignerRun {
    bool closed = false;
};

// Drives the designer, or another window type given as Window.
template <typename Window = TfrmFormular>
nvx::DialogAnswer drive(const nvx::DialogRequest& q, const std::function<void(std::type_identity_t<Window>&)>& steps,
                        DesignerRun& run)
{
    auto* f = qobject_cast<Window*>(q.dialog);
    EXPECT_NE(f, nullptr);
    if (!f)
        return {};
    QObject::connect(f, &QDialog::finished, f, [&run](int) { run.closed = true; });
    f->show();
    f->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(f));
    processEvents();
    steps(*f);
    processEvents();
    return nvx::DialogAnswer{f->result(), {}, {}};
}

} // namespace formulartest
