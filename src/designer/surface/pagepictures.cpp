#include "pagepictures.h"
#include "model/formular.h"
#include <QCoreApplication>
#include <QThreadPool>

TPagePictures::TPagePictures() : m_self(std::make_shared<TPagePictures*>(this)) { }

TPagePictures::~TPagePictures() = default;

void TPagePictures::Show(blw::TFormular& formular, int shown)
{
    m_formular = &formular;
    m_shown = shown;
    const int count = formular.PageCount();
    for (int p = 0; p < count; ++p) {
        const blw::TPicture& picture = formular.Pages(p)->Picture;
        const bool near = shown >= 0 && p >= shown - 1 && p <= shown + 1;
        if (!near) {
            picture.ReleaseImage();
            continue;
        }
        if (p == shown || picture.IsDecoded() || picture.IsEmpty() || m_decoding.contains(picture.Data().constData()))
            continue;
        // The worker decodes its own copy of the bytes; the picture is handed
        // over on this thread, when the page still holds the same bytes.
        const blw::TPicture copy = picture.Undecoded();
        const std::weak_ptr<TPagePictures*> self = m_self;
        m_decoding.insert(copy.Data().constData());
        QThreadPool::globalInstance()->start([copy, self, p] {
            const QImage image = copy.DecodeImage();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [copy, self, p, image] {
                    if (const std::shared_ptr<TPagePictures*> owner = self.lock())
                        (*owner)->adopt(p, copy.Data(), image);
                },
                Qt::QueuedConnection);
        });
    }
}

void TPagePictures::adopt(int page, const QByteArray& data, const QImage& image)
{
    m_decoding.remove(data.constData());
    if (!m_formular || page < 0 || page >= m_formular->PageCount() || m_shown < 0 || page < m_shown - 1
        || page > m_shown + 1)
        return;
    const blw::TPicture& picture = m_formular->Pages(page)->Picture;
    // The same bytes, not merely equal ones: the copy holds them, so their
    // address cannot have been given to other bytes meanwhile.
    if (picture.IsDecoded() || picture.Data().constData() != data.constData() || picture.Data().size() != data.size())
        return;
    picture.AdoptImage(image);
}
