#pragma once
// The zoom of a page window: an editable combo box of percentages bound to
// a design surface, and the mouse wheel over the page (scrolling, and with
// Ctrl zooming in steps of 10 %), and the zoom commands of the keyboard.
// The designer and the fill-in window both use it.
#include <QList>
#include <QObject>

class QAction;
class QComboBox;
class QWheelEvent;
class TFormularScrollBox;
class TFormularWorkspace;

class TZoomBox : public QObject {
    Q_OBJECT
public:
    // Fills the combo box with its percentages ("100%" shown) and follows
    // its text: typing accepts digits and Backspace only, each change sets
    // the surface's zoom, and leaving the box writes the zoom back as "N%".
    TZoomBox(QComboBox* box, TFormularWorkspace* workspace, TFormularScrollBox* scrollBox);

    // The zoom a text of the box stands for: the number without "%", 100
    // when it cannot be read.
    static int ZoomOfText(QString text);

    // Reads the box's text into the surface's zoom.
    void Change();
    // Writes the surface's zoom back into the box as "N%".
    void Exit();
    // Sets the box to "N%" and applies it.
    void Apply(int zoom);
    // The wheel over the page: no modifier scrolls vertically, Shift
    // horizontally; Ctrl zooms in (forward, below 1000) or out (backward,
    // above 10) by 10. True when the turn was used.
    bool MouseWheel(QWheelEvent* event);

    // The box's percentages.
    static const QList<int>& Steps();
    // The next step above (or below) a zoom; the zoom itself past the last
    // (or the first) step.
    static int NextStep(int zoom, bool larger);

    // The zoom commands for the window's "Ansicht" menu: Ctrl++ and Ctrl+-
    // go to the next larger or smaller percentage of the box, Ctrl+0 to 100 %.
    QAction* actZoomIn;
    QAction* actZoomOut;
    QAction* actZoom100;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QComboBox* m_box;
    TFormularWorkspace* m_workspace;
    TFormularScrollBox* m_scrollBox;
};
