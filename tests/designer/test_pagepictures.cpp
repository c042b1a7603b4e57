// Decoded backgrounds of long forms: only the shown page and its
// neighbours keep theirs, the neighbours are decoded ahead, the undo
// history keeps bytes only, and the designer holds to it page by page.
#include "designer/surface/pagepictures.h"
#include "formulartestutil.h"
#include "model/formularstate.h"
#include <QTabBar>
#include <QThreadPool>
#include <set>

using namespace formulartest;
using namespace blw;

namespace {

// A form of count pages whose backgrounds are small JPEGs of their own.
void addPages(TFormular& formular, int count)
{
    for (int p = 0; p < count; ++p) {
        TFormularPage* page = formular.Pages(formular.AddPage());
        page->Name = QStringLiteral("Seite %1").arg(p + 1);
        QImage image(40, 60, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(p * 40 % 360, 200, 200));
        page->Picture = TPicture::FromImageAsJpeg(image, 90);
    }
}

std::set<int> decodedPages(const TFormular& formular)
{
    std::set<int> pages;
    for (int p = 0; p < formular.PageCount(); ++p)
        if (formular.Pages(p)->Picture.IsDecoded())
            pages.insert(p);
    return pages;
}

// What was started in the background has ended and been handed over.
void settle()
{
    QThreadPool::globalInstance()->waitForDone();
    processEvents();
}

} // namespace

TEST(PagePictures, OnlyTheShownPageAndItsNeighboursKeepTheirPictures)
{
    TFormular formular;
    addPages(formular, 6);
    for (int p = 0; p < formular.PageCount(); ++p)
        formular.Pages(p)->Picture.Image(); // every page was shown once
    TPagePictures pictures;
    struct Case {
        int shown;
        std::set<int> decoded; // after the shown page is painted
    };
    const Case cases[] = {
        {3, {2, 3, 4}}, {0, {0, 1}}, {1, {0, 1, 2}}, {5, {4, 5}}, {4, {3, 4, 5}}, {-1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        pictures.Show(formular, c.shown);
        if (c.shown >= 0)
            formular.Pages(c.shown)->Picture.Image(); // the surface paints it
        settle();
        EXPECT_EQ(decodedPages(formular), c.decoded);
        EXPECT_EQ(pictures.PendingDecodes(), 0);
    }
    // A neighbour decoded ahead shows its own picture.
    pictures.Show(formular, 2);
    settle();
    EXPECT_TRUE(formular.Pages(3)->Picture.IsDecoded());
    EXPECT_EQ(formular.Pages(3)->Picture.Image(), formular.Pages(3)->Picture.DecodeImage());
}

// The page's picture is replaced while its old bytes are decoded ahead: the
// old picture is not handed to it; and one that ends after its owner is
// gone is dropped.
TEST(PagePictures, ALateDecodingNeverReplacesANewerPicture)
{
    TFormular formular;
    addPages(formular, 3);
    TPagePictures pictures;
    pictures.Show(formular, 0);
    QImage other(40, 60, QImage::Format_RGB32);
    other.fill(Qt::black);
    formular.Pages(1)->Picture = TPicture::FromImageAsJpeg(other, 90);
    settle();
    EXPECT_FALSE(formular.Pages(1)->Picture.IsDecoded());
    EXPECT_EQ(formular.Pages(1)->Picture.Image().pixelColor(5, 5).value(), QColor(Qt::black).value());

    TFormular second;
    addPages(second, 3);
    {
        TPagePictures gone;
        gone.Show(second, 0);
    }
    settle();
    EXPECT_EQ(decodedPages(second), std::set<int>());
}

// The undo history holds the pictures' bytes, not their decoded pictures;
// a step taken back shows the same picture.
TEST(PagePictures, TheUndoHistoryKeepsNoDecodedPicture)
{
    TFormular formular;
    addPages(formular, 2);
    const QImage shown = formular.Pages(0)->Picture.Image();
    const TFormularState state = TFormularState::Of(formular);
    EXPECT_FALSE(state.Pages[0].Picture.IsDecoded());
    EXPECT_TRUE(state.Pages[0].Picture == formular.Pages(0)->Picture);
    EXPECT_TRUE(formular.Pages(0)->Picture.IsDecoded());
    TFormular restored;
    state.ApplyTo(restored);
    EXPECT_EQ(restored.Pages(0)->Picture.Image(), shown);
}

// The designer turning through a stored form holds the decoded pictures of
// the shown page and its neighbours only.
TEST(PagePictures, TheDesignerKeepsThreePagesDecoded)
{
    dataModule();
    TFormular def;
    addPages(def, 7);
    const int id = addFormular(addGruppe("Seitenweise"), "Sieben Seiten", def.SaveToText());
    TfrmFormular window;
    window.LoadFormular(id);
    window.show();
    processEvents();
    for (int p : {0, 1, 2, 3, 4, 5, 6, 3, 0}) {
        SCOPED_TRACE(p);
        window.TabSet->setCurrentIndex(p);
        window.Workspace->repaint();
        settle();
        std::set<int> expected;
        for (int n = std::max(0, p - 1); n <= std::min(6, p + 1); ++n)
            expected.insert(n);
        EXPECT_EQ(decodedPages(window.Formular()), expected);
    }
}
