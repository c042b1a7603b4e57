/*
 * Builds a fixed 444 by 90 dialog, centred on the primary screen. It shows a database name above
 * an indeterminate progress bar, with a wait hint beneath. SetInfo changes the shown name at any
 * time after construction.
 */
#include "formprogressbar.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace nvx {

TFormProgressBar::TFormProgressBar(QWidget* owner)
    : QDialog(owner,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                  | Qt::WindowSystemMenuHint)
{
    setObjectName(QStringLiteral("FormProgressBar"));
    setWindowTitle(QStringLiteral("Datenbankaktualisierung"));
    setFixedSize(444, 90);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Panel = new QFrame(this);
    Panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    Panel->setFont(font);
    outer->addWidget(Panel);

    auto* layout = new QVBoxLayout(Panel);
    layout->setContentsMargins(6 + Panel->frameWidth(), 6, 6 + Panel->frameWidth(), 6);
    layout->setSpacing(0);
    LabelInfo = new QLabel(QStringLiteral("Info"), Panel);
    LabelInfo->setObjectName(QStringLiteral("LabelInfo"));
    ProgressBar = new QProgressBar(Panel);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(false);
    // A range of 0 to 0 makes the bar a busy indicator with no percentage.
    ProgressBar->setRange(0, 0);
    LabelHinweis = new QLabel(QStringLiteral("Warten Sie bitte einen Moment ..."), Panel);
    LabelHinweis->setObjectName(QStringLiteral("LabelHinweis"));
    layout->addWidget(LabelInfo);
    layout->addSpacing(9);
    layout->addWidget(ProgressBar);
    layout->addSpacing(6);
    layout->addWidget(LabelHinweis);

    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFormProgressBar::SetInfo(const QString& databaseName)
{
    // The width is the dialog width less the layout's left and right margins. With a frame width
    // of 2, that is 444 - 16 = 428 pixels. The tooltip keeps the full name when the middle is
    // elided.
    const int width = 444 - 2 * (6 + Panel->frameWidth());
    LabelInfo->setText(QFontMetrics(LabelInfo->font()).elidedText(databaseName, Qt::ElideMiddle, width));
    LabelInfo->setToolTip(databaseName);
}

} // namespace nvx
