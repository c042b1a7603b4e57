#pragma once
#include <QImage>
#include <QSet>
#include <memory>

namespace blw {
class TFormular;
}

// The decoded background pictures of a form's pages in a window that shows
// one page at a time. A scanned A4 page at 300 dpi is some 35 MB decoded, so
// only the shown page and its neighbours keep theirs; every other page lets
// go of it. The neighbours are decoded ahead on a worker thread, so that
// turning to them finds their picture ready.
class TPagePictures {
public:
    TPagePictures();
    ~TPagePictures();
    TPagePictures(const TPagePictures&) = delete;
    TPagePictures& operator=(const TPagePictures&) = delete;

    // Page shown (-1: none) of formular, which must outlive this object or
    // the next call.
    void Show(blw::TFormular& formular, int shown);
    // Whether a page is decoded ahead now (for tests and benchmarks).
    int PendingDecodes() const { return int(m_decoding.size()); }

private:
    void adopt(int page, const QByteArray& data, const QImage& image);

    blw::TFormular* m_formular = nullptr;
    int m_shown = -1;
    // The bytes being decoded ahead, by address (their copy keeps it theirs).
    QSet<const char*> m_decoding;
    // Let go of by the destructor: a decoding that ends afterwards finds
    // nobody to hand its picture to.
    std::shared_ptr<TPagePictures*> m_self;
};
