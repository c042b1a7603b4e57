#pragma once
#include "support/notifications.h"
#include <QApplication>

// Counts the refresh notifications that reach the application.
class RefreshCounter : public QObject {
public:
    RefreshCounter() { qApp->installEventFilter(this); }
    ~RefreshCounter() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == nvx::WM_REFRESH)
            ++count;
        return false;
    }
};
