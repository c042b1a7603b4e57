#pragma once
#include <QCoreApplication>
#include <QEvent>

namespace nvx {

// The refresh notification: posted to the application after every
// successful save; the main window reloads its overview tree on it.
constexpr QEvent::Type WM_REFRESH = QEvent::Type(1026);
// The update notice of the download program (reaches the running instance
// through its local socket).
constexpr QEvent::Type WM_UPDATENOTICE = QEvent::Type(2024);

// The overview notification: posted to the application when the database
// tells of a stored, changed or deleted group, form or copy, by any process
// (this one too: its own saves bring the refresh notification as well).
// The main window reloads its overview tree on it, as on the refresh
// notification.
constexpr QEvent::Type BLW_OVERVIEWCHANGED = QEvent::Type(1101);

// Sent (not posted) to the application whenever the data module has
// opened, failed to open or closed its connection; the main window looks
// at its enable rules again.
constexpr QEvent::Type BLW_CONNECTIONCHANGED = QEvent::Type(1100);

inline void SendConnectionChanged()
{
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QEvent event(BLW_CONNECTIONCHANGED);
        QCoreApplication::sendEvent(app, &event);
    }
}

// The update notice with the release day of the new version (days since 30.12.1899).
class TUpdateNoticeEvent : public QEvent {
public:
    explicit TUpdateNoticeEvent(int releaseDay) : QEvent(WM_UPDATENOTICE), ReleaseDay(releaseDay) { }
    int ReleaseDay;
};

// Posts the refresh notification to the application (not sent: the reload
// runs after the saving window's handler has returned).
inline void PostRefreshNotification()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QCoreApplication::postEvent(app, new QEvent(WM_REFRESH));
}

// Posts the overview notification to the application.
inline void PostOverviewChanged()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QCoreApplication::postEvent(app, new QEvent(BLW_OVERVIEWCHANGED));
}

} // namespace nvx
