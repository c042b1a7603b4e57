#pragma once
// A small writer of fillable PDF files for the tests: pages with printed
// box outlines, text fields and check boxes with the dictionary entries
// that matter for reading them (names in either string encoding, /MaxLen,
// comb and other flags, /Q and /DA on the field, on a parent or on the
// form dictionary only, /Rotate), and appearances that show a value, so
// that a test can see whether the background shows them.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QRectF>
#include <QString>
#include <map>
#include <vector>

namespace fillablepdf {

// A string as PDF writes it: UTF-16BE with a byte order mark, or
// PDFDocEncoding (Latin-1 but "€" at 0xA0) when it fits.
inline QByteArray Utf16String(const QString& s)
{
    QByteArray hex = "<FEFF";
    for (const QChar c : s)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex + ">";
}

inline QByteArray DocString(const QString& s)
{
    QByteArray out = "(";
    for (const QChar c : s) {
        const char b = c == QChar(0x20AC) ? char(0xA0) : char(c.unicode());
        if (b == '(' || b == ')' || b == '\\')
            out += '\\';
        out += b;
    }
    return out + ")";
}

struct Field {
    QByteArray Type = "/Tx"; // "/Tx" or "/Btn"
    QByteArray Name = "(Feld)"; // a PDF string, as written
    int Page = 0;
    QRectF Rect; // PDF points: x, y of the lower left corner, width, height
    int MaxLen = 0;
    int Flags = 0;
    int Q = -1;
    QByteArray DA; // empty: none on the field
    // Put /FT, /Ff, /MaxLen, /Q and /DA on a parent field "Eltern" instead
    // of the widget; the widget's name is then a kid's partial name.
    bool Inherited = false;
    int AnnotFlags = 0;
    // Several widgets of one field: the widgets' rectangles after the first.
    QList<QRectF> MoreWidgets;
};

struct Page {
    double Width = 595.28; // A4 in points
    double Height = 841.89;
    int Rotate = 0;
    QByteArray Content; // page content stream (box outlines and labels)
};

// The outline of a rectangle in a content stream.
inline QByteArray Box(const QRectF& r, double line = 0.8)
{
    return QByteArray::number(line) + " w " + QByteArray::number(r.x()) + " " + QByteArray::number(r.y()) + " "
        + QByteArray::number(r.width()) + " " + QByteArray::number(r.height()) + " re S\n";
}

class Writer {
public:
    std::vector<Page> Pages{Page{}};
    std::vector<Field> Fields;
    QByteArray FormDA; // /DA of the /AcroForm dictionary
    int FormQ = -1;

    QByteArray Build() const
    {
        m_objects.clear();
        const int catalog = reserve(), pagesObj = reserve(), acro = reserve(), font = reserve();
        set(font, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
        std::vector<int> pageObjs, contents;
        for (std::size_t i = 0; i < Pages.size(); ++i) {
            pageObjs.push_back(reserve());
            contents.push_back(reserve());
        }
        std::vector<QByteArray> annots(Pages.size());
        QByteArray fieldRefs;
        // The appearance of every widget: a red area, as a value would show.
        const int appearance = reserve();
        setStream(appearance, "<< /Type /XObject /Subtype /Form /BBox [0 0 1000 1000] >>",
                  "1 0 0 rg 0 0 1000 1000 re f\n");
        for (const Field& f : Fields) {
            QByteArray own;
            if (f.MaxLen > 0)
                own += " /MaxLen " + QByteArray::number(f.MaxLen);
            if (f.Flags)
                own += " /Ff " + QByteArray::number(f.Flags);
            if (f.Q >= 0)
                own += " /Q " + QByteArray::number(f.Q);
            if (!f.DA.isEmpty())
                own += " /DA (" + f.DA + ")";
            const QByteArray type = " /FT " + f.Type;
            QList<QRectF> rects{f.Rect};
            rects += f.MoreWidgets;
            int parent = 0;
            if (f.Inherited || rects.size() > 1) {
                parent = reserve();
                fieldRefs += ref(parent);
            }
            QByteArray kids;
            for (const QRectF& r : rects) {
                const int w = reserve();
                QByteArray d = "<< /Type /Annot /Subtype /Widget /P " + ref(pageObjs[f.Page]) + " /Rect [" + num(r.x())
                    + " " + num(r.y()) + " " + num(r.right()) + " " + num(r.bottom()) + "] /AP << /N " + ref(appearance)
                    + " >>";
                if (f.AnnotFlags)
                    d += " /F " + QByteArray::number(f.AnnotFlags);
                if (f.Type == "/Btn")
                    d += " /AS /Off";
                if (parent) {
                    d += " /Parent " + ref(parent);
                    if (f.Inherited)
                        d += " /T (kind)";
                } else {
                    d += " /T " + f.Name + type + own;
                    fieldRefs += ref(w);
                }
                set(w, d + " >>");
                annots[f.Page] += ref(w);
                kids += ref(w);
            }
            if (parent) {
                QByteArray d = "<< /T " + (f.Inherited ? QByteArray("(Eltern)") : f.Name) + " /Kids [" + kids + "]";
                set(parent, d + type + own + " >>");
            }
        }
        QByteArray acroDict = "<< /Fields [" + fieldRefs + "] /DR << /Font << /Helv " + ref(font) + " >> >>";
        if (!FormDA.isEmpty())
            acroDict += " /DA (" + FormDA + ")";
        if (FormQ >= 0)
            acroDict += " /Q " + QByteArray::number(FormQ);
        set(acro, acroDict + " >>");
        QByteArray kidsOfPages;
        for (std::size_t i = 0; i < Pages.size(); ++i) {
            const Page& p = Pages[i];
            setStream(contents[i], "<<>>", p.Content);
            QByteArray d = "<< /Type /Page /Parent " + ref(pagesObj) + " /MediaBox [0 0 " + num(p.Width) + " "
                + num(p.Height) + "] /Contents " + ref(contents[i]) + " /Resources << /Font << /Helv " + ref(font)
                + " >> >>";
            if (p.Rotate)
                d += " /Rotate " + QByteArray::number(p.Rotate);
            if (!annots[i].isEmpty())
                d += " /Annots [" + annots[i] + "]";
            set(pageObjs[i], d + " >>");
            kidsOfPages += ref(pageObjs[i]);
        }
        set(pagesObj, "<< /Type /Pages /Kids [" + kidsOfPages + "] /Count " + QByteArray::number(Pages.size()) + " >>");
        set(catalog, "<< /Type /Catalog /Pages " + ref(pagesObj) + " /AcroForm " + ref(acro) + " >>");

        QByteArray out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
        std::vector<qsizetype> offsets;
        for (std::size_t i = 0; i < m_objects.size(); ++i) {
            offsets.push_back(out.size());
            out += QByteArray::number(int(i) + 1) + " 0 obj\n" + m_objects[i] + "\nendobj\n";
        }
        const qsizetype xref = out.size();
        out += "xref\n0 " + QByteArray::number(int(m_objects.size()) + 1) + "\n0000000000 65535 f \n";
        for (qsizetype o : offsets)
            out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
        out += "trailer\n<< /Size " + QByteArray::number(int(m_objects.size()) + 1) + " /Root " + ref(catalog)
            + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        return out;
    }

private:
    static QByteArray ref(int obj) { return QByteArray::number(obj) + " 0 R "; }
    static QByteArray num(double v) { return QByteArray::number(v, 'f', 3); }
    int reserve() const
    {
        m_objects.emplace_back();
        return int(m_objects.size());
    }
    void set(int obj, const QByteArray& text) const { m_objects[obj - 1] = text; }
    void setStream(int obj, const QByteArray& dict, const QByteArray& data) const
    {
        QByteArray d = dict;
        d.chop(2);
        m_objects[obj - 1] = d + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream";
    }

    mutable std::vector<QByteArray> m_objects;
};

// Two pages: a text field "Name" in 10 pt on the first, a comb field of
// cells boxes of cellPoints each (automatic size) on the second.
inline Writer NameAndComb(const QByteArray& combName, int cells, double cellPoints)
{
    Writer w;
    w.Pages.resize(2);
    Field name;
    name.Name = "(Name)";
    name.Rect = QRectF(100, 700, 200, 20);
    name.DA = "/Helv 10 Tf";
    Field comb;
    comb.Name = "(" + combName + ")";
    comb.Page = 1;
    comb.MaxLen = cells;
    comb.Flags = 1 << 24;
    comb.Rect = QRectF(100, 600, cells * cellPoints, 20);
    w.Fields = {name, comb};
    return w;
}

// Writes the file; returns its name.
inline QString WriteTo(const Writer& w, const QString& fileName)
{
    QFile file(fileName);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(w.Build());
    return fileName;
}

} // namespace fillablepdf
