#pragma once
// A shown, active window holding a drop-down edit and a second edit to move
// the focus to; the current date is pinned to Monday, 14 December 2026.
#include "support/widgets/editex.h"
#include "support/formatsettings.h"
#include "support/widgets/popupform.h"
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace popuptest {

inline const QDate kToday(2026, 12, 14);

inline void processEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

class EditFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        nvx::SetFixedToday(kToday);
        host.resize(300, 200);
        auto* layout = new QVBoxLayout(&host);
        edit = new nvx::TEditEx;
        edit->setObjectName("edtTest");
        other = new QLineEdit;
        layout->addLayout(edit->WithButton());
        layout->addWidget(other);
        layout->addStretch();
        host.show();
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
        edit->setFocus();
        processEvents();
    }
    void TearDown() override { nvx::SetFixedToday(std::nullopt); }

    // Opens the edit's pop-up with F3.
    template <typename T>
    T* openPopup(nvx::TDropDownTyp typ)
    {
        edit->SetDropDownTyp(typ);
        QTest::keyClick(edit, Qt::Key_F3);
        processEvents();
        return qobject_cast<T*>(edit->ActivePopup());
    }

    QWidget host;
    nvx::TEditEx* edit = nullptr;
    QLineEdit* other = nullptr;
};

} // namespace popuptest
