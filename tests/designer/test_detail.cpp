// The base of the designer and the fill-in window: it opens on the main
// window's bounds and takes its maximised state, and it turns pages with
// Ctrl+Page Up/Down on the press.
#include "designer/surface/frmdetail.h"
#include <QKeyEvent>
#include <QMainWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct PlacementCase {
    const char* name;
    Qt::WindowState mainState;
};

class DetailPlacement : public ::testing::TestWithParam<PlacementCase> { };

// The main window's bounds are taken in every state: without a window
// manager that honours maximising they are the bounds the window shows
// with, instead of its own default size centred over the main window.
TEST_P(DetailPlacement, OpensOnTheMainWindowsBoundsAndState)
{
    const PlacementCase& c = GetParam();
    QMainWindow main;
    const QRect bounds(40, 30, 900, 640);
    main.setGeometry(bounds);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    if (c.mainState != Qt::WindowNoState) {
        main.setWindowState(c.mainState);
        // The platform answers with bounds of its own (the offscreen one
        // does at once; one that ignores the state keeps the old bounds).
        (void)QTest::qWaitFor([&] { return main.geometry() != bounds; }, 2000);
    }

    const QRect mainBounds = main.geometry();

    TfrmDetail detail(&main);
    detail.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&detail));
    QApplication::processEvents();

    EXPECT_EQ(detail.normalGeometry(), mainBounds) << c.name;
    EXPECT_EQ(detail.windowState() & Qt::WindowMaximized, c.mainState & Qt::WindowMaximized) << c.name;
    EXPECT_EQ(detail.geometry(), main.geometry()) << c.name;
    detail.hide();
}

INSTANTIATE_TEST_SUITE_P(Detail, DetailPlacement,
                         ::testing::Values(PlacementCase{"normal", Qt::WindowNoState},
                                           PlacementCase{"maximised", Qt::WindowMaximized}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TurnCase {
    const char* name;
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool autoRepeat;
    int current;
    int count;
    std::optional<int> page;
};

// The release is never a turn: Ctrl is often let go before the page key.
TEST(Detail, CtrlPageUpAndDownTurnThePagesRoundOnThePress)
{
    const TurnCase cases[] = {
        {"ab", QEvent::KeyPress, Qt::Key_PageDown, Qt::ControlModifier, false, 0, 3, 1},
        {"ab von der letzten", QEvent::KeyPress, Qt::Key_PageDown, Qt::ControlModifier, false, 2, 3, 0},
        {"auf von der ersten", QEvent::KeyPress, Qt::Key_PageUp, Qt::ControlModifier, false, 0, 3, 2},
        {"auf vom Ziffernblock", QEvent::KeyPress, Qt::Key_PageUp, Qt::ControlModifier | Qt::KeypadModifier, false, 1,
         3, 0},
        {"gehalten", QEvent::KeyPress, Qt::Key_PageDown, Qt::ControlModifier, true, 1, 3, 1},
        {"keine Seiten", QEvent::KeyPress, Qt::Key_PageDown, Qt::ControlModifier, false, -1, 0, -1},
        {"losgelassen", QEvent::KeyRelease, Qt::Key_PageDown, Qt::ControlModifier, false, 0, 3, std::nullopt},
        {"ohne Strg", QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier, false, 0, 3, std::nullopt},
        {"Strg+Umschalt", QEvent::KeyPress, Qt::Key_PageDown, Qt::ControlModifier | Qt::ShiftModifier, false, 0, 3,
         std::nullopt},
        {"andere Taste", QEvent::KeyPress, Qt::Key_Down, Qt::ControlModifier, false, 0, 3, std::nullopt},
    };
    for (const TurnCase& c : cases) {
        const QKeyEvent event(c.type, c.key, c.modifiers, QString(), c.autoRepeat);
        EXPECT_EQ(TfrmDetail::TurnedPage(&event, c.current, c.count), c.page) << c.name;
    }
}

} // namespace
