#pragma once
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include "support/dialogservice.h"
#include <vector>

namespace designertest {

struct PdfPage {
    QPageSize::PageSizeId size = QPageSize::A4;
    QColor colour = Qt::white;
};

// A PDF whose pages are each filled with one colour and carry some text and
// lines, so that pictures of them compress differently by quality.
inline void writePdf(const QString& fileName, const std::vector<PdfPage>& pages)
{
    QPdfWriter writer(fileName);
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setPageSize(QPageSize(pages.front().size));
    QPainter p(&writer);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            writer.setPageSize(QPageSize(pages[i].size));
            writer.newPage();
        }
        const QRect r(QPoint(0, 0), QPageSize(pages[i].size).sizePoints());
        p.fillRect(r, pages[i].colour);
        p.setPen(Qt::black);
        p.setFont(QFont("DejaVu Sans", 9));
        for (int y = 40; y < r.height() - 40; y += 14)
            p.drawText(30, y,
                       QStringLiteral("Seite %1 Zeile %2: Name, Vorname, Straße, PLZ, Ort, Datum").arg(i + 1).arg(y));
        for (int x = 20; x < r.width(); x += 37)
            p.drawLine(x, 20, x, r.height() - 20);
    }
}

// A PDF that asks for a password before it shows anything.
inline void writeLockedPdf(const QString& fileName)
{
    const QByteArray o(32, 'O'), u(32, 'U');
    QByteArray pdf = "%PDF-1.4\n";
    QList<int> offsets;
    auto obj = [&](const QByteArray& body) {
        offsets << pdf.size();
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    obj("<< /Type /Catalog /Pages 2 0 R >>");
    obj("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    obj("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
    obj("<< /Filter /Standard /V 1 /R 2 /O <" + o.toHex() + "> /U <" + u.toHex() + "> /P -4 >>");
    const int xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (int off : offsets)
        pdf += QByteArray::number(off).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1)
        + " /Root 1 0 R /Encrypt 4 0 R /ID [<0123456789abcdef0123456789abcdef> <0123456789abcdef0123456789abcdef>] "
          ">>\n";
    pdf += "startxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    QFile f(fileName);
    f.open(QIODevice::WriteOnly);
    f.write(pdf);
}

// A small PDF written by hand whose pages have the given sizes in points,
// whatever they are (a PDF writer would refuse the crafted ones); each page
// is filled grey.
inline void writeSizedPdf(const QString& fileName, const std::vector<QSizeF>& pagesPoints)
{
    QByteArray pdf = "%PDF-1.4\n";
    QList<int> offsets;
    auto obj = [&](const QByteArray& body) {
        offsets << pdf.size();
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    const QByteArray content = "0.5 g 0 0 100000 100000 re f";
    QByteArray kids;
    for (std::size_t i = 0; i < pagesPoints.size(); ++i)
        kids += QByteArray::number(int(4 + i)) + " 0 R ";
    obj("<< /Type /Catalog /Pages 2 0 R >>");
    obj("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(int(pagesPoints.size())) + " >>");
    obj("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream");
    for (const QSizeF& s : pagesPoints)
        obj("<< /Type /Page /Parent 2 0 R /Contents 3 0 R /MediaBox [0 0 " + QByteArray::number(s.width()) + " "
            + QByteArray::number(s.height()) + "] >>");
    const int xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (int off : offsets)
        pdf += QByteArray::number(off).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\n";
    pdf += "startxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    QFile f(fileName);
    f.open(QIODevice::WriteOnly);
    f.write(pdf);
}

// The program's "~*" files in the temporary folder: pictures and anything
// made on the way.
inline QStringList tempFiles()
{
    return QDir(QDir::tempPath()).entryList({QStringLiteral("~*")}, QDir::AllEntries | QDir::System | QDir::Hidden);
}

// The answer of a driven window.
inline nvx::DialogAnswer answerOf(int result)
{
    nvx::DialogAnswer a;
    a.result = result;
    return a;
}

// Processes events until done() holds or the time is up.
template <typename F>
bool waitFor(F done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace designertest
