#pragma once
#include "support/notifications.h"
#include <QApplication>

// Counts the refresh notifications (or the notifications of the type given)
// that reach the application.
class RefreshCounter : public QObject {
public:
    explicit RefreshCounter(QEvent::Type type = nvx::WM_REFRESH) : m_type(type) { qApp->installEventFilter(this); }
    ~RefreshCounter() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == m_type)
            ++count;
        return false;
    }

private:
    QEvent::Type m_type;
};
