#pragma once
#include "frxdisplayformat.h"
#include "frxexpression.h"
#include "frxvalue.h"
#include "model/fontdesc.h"
#include "model/formular.h"
#include "model/picture.h"
#include "support/exception.h"
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QPaintDevice>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace blw {

// Report units are 1/96 inch, the resolution at which mark fonts are
// stored, so a font's stored height is its height in units.
constexpr int frUnitsPerInch = kFontBasePpi;
// The engine's constant for one millimetre in units, used as written.
constexpr double fr1mm = 3.77953;

// Paper size codes of the page (the Windows DMPAPER numbers).
constexpr int DMPAPER_LETTER = 1;
constexpr int DMPAPER_LEGAL = 5;
constexpr int DMPAPER_A3 = 8;
constexpr int DMPAPER_A4 = 9;
constexpr int DMPAPER_A5 = 11;
constexpr int DMPAPER_B5 = 13;
constexpr int DMPAPER_USER = 256;

enum TfrxHAlign { haLeft, haRight, haCenter };

// The alignment that keeps a text mark's Left in place when a text object
// takes its final width.
constexpr TfrxHAlign HAlignOf(TAlignment alignment)
{
    return alignment == taRightJustify ? haRight : alignment == taCenter ? haCenter : haLeft;
}
constexpr TAlignment AlignmentOf(TfrxHAlign align)
{
    return align == haRight ? taRightJustify : align == haCenter ? taCenter : taLeftJustify;
}
enum TfrxVAlign { vaTop, vaBottom, vaCenter };

// A failure of the report engine: a refused object name, an expression that
// cannot be evaluated, output that cannot be written. The message is the
// German text to show.
class EfrxError : public nvx::Exception {
public:
    using nvx::Exception::Exception;
};

class TfrxReport;
class TfrxReportPage;

// Object names: empty, or an ASCII letter or "_" followed by ASCII letters,
// digits or "_".
bool IsValidObjectName(const QString& name);

// The lines of a text, its line breaks in any of the usual forms ("\r\n",
// "\n", "\r").
QStringList TextLines(const QString& text);

// The size a text needs in a font, in report units: the advance width of
// its widest line and the height of its lines (ascent plus descent per
// line), measured at a high resolution so that it does not depend on the
// screen.
QSizeF MeasureText(const QFont& font, const QString& text);
// Whether texts drawn on device are shaped as MeasureText shapes them: a
// device of the measuring resolution, so that a width measured for a
// prepared text holds there as it is.
bool MeasuresLike(const QPaintDevice& device);
// The font of a font description for drawing and measuring (sizes in points
// as at 96 pixels per inch).
QFont ReportFont(const TFontDesc& font);
// The width of a one-line text in report units: measured in the font, or
// with a character pitch above 0 the pitch times charCount, or times the
// text's length when charCount is below 2.
double TextWidth(const QFont& font, const QString& text, double charSpacing, int charCount);

// A one-line text object of a page. Positions and sizes are report units
// from the top left corner of the page's printable area (the paper's corner
// when the margins are 0).
class TfrxMemoView {
public:
    const QString& Name() const { return m_name; }
    // Throws EfrxError when the name is not an identifier or another object
    // of the report already has it (compared without regard to case).
    void SetName(const QString& name);

    TFontDesc Font;
    double GapX = 2;
    double GapY = 1;
    bool WordWrap = true;
    TfrxVAlign VAlign = vaTop;
    TfrxHAlign HAlign = haLeft;
    bool HideZeros = false;
    TfrxDisplayFormat DisplayFormat;
    QString Text;
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
    // Widens or narrows the object to its final text, keeping the left edge,
    // the right edge or the centre by HAlign.
    bool AutoWidth = false;
    // A character pitch in report units: above 0 the text is printed
    // character by character, each CharSpacing after the start of the one
    // before, as in the boxes of a comb field. The object is then CharSpacing
    // times CharCount wide, or times the text's length when CharCount is
    // below 2; the characters fill its boxes from the left, the right or the
    // middle by HAlign, and a text longer than its boxes runs past them
    // rather than being cut off (FirstBox).
    double CharSpacing = 0;
    int CharCount = 0;
    // What messages call the object, e.g. "im Feld \"Straße\""; empty for
    // "im Objekt" and its name.
    QString Description;
    // A text that cannot be evaluated (a formula failing on the values at
    // hand) is left empty and listed in the report's Problems, instead of
    // stopping the report.
    bool EmptyOnError = false;
    // The room the text has: above 0, a final text of more characters than
    // FitChars, or wider than FitWidth report units, is listed in the
    // report's Problems. It is printed whole all the same.
    int FitChars = 0;
    double FitWidth = 0;

    // The height and the width that the current Text needs in the font,
    // gaps included.
    double CalcHeight() const;
    double CalcWidth() const;
    // The width of a one-line text in the object's font (as MeasureText).
    double MeasureWidth(const QString& text) const;

    TfrxReportPage* Page() const { return m_page; }

private:
    friend class TfrxReportPage;
    explicit TfrxMemoView(TfrxReportPage* page) : m_page(page) { }
    TfrxReportPage* m_page;
    QString m_name;
};

// A page of the report: paper size in millimetres, margins, background.
class TfrxReportPage {
public:
    const QString& Name() const { return m_name; }
    void SetName(const QString& name); // as TfrxMemoView::SetName

    int PaperSize() const { return m_paperSize; }
    // A known code sets PaperWidth and PaperHeight for the orientation;
    // DMPAPER_USER and unknown codes keep them.
    void SetPaperSize(int code);
    TPrinterOrientation Orientation = poPortrait;
    double PaperWidth = 210; // mm, as the page lies
    double PaperHeight = 297; // mm
    double LeftMargin = 0; // mm
    double TopMargin = 0;
    double RightMargin = 0;
    double BottomMargin = 0;
    // Drawn stretched over the whole paper: in the preview when visible, on
    // paper only when printable as well.
    TPicture BackPicture;
    bool BackPictureVisible = true;
    bool BackPicturePrintable = true;

    TfrxMemoView* AddMemo();
    int MemoCount() const { return int(m_memos.size()); }
    TfrxMemoView* Memos(int index) const { return m_memos.at(index).get(); }

    TfrxReport* Report() const { return m_report; }

private:
    friend class TfrxReport;
    explicit TfrxReportPage(TfrxReport* report) : m_report(report) { }
    TfrxReport* m_report;
    QString m_name;
    int m_paperSize = DMPAPER_A4;
    std::vector<std::unique_ptr<TfrxMemoView>> m_memos;
};

// One text of a prepared page, ready to draw.
struct TfrxPreparedText {
    QString Name;
    QString Text; // the final text, expressions replaced
    QRectF Bounds; // report units from the paper's top left corner
    QFont Font; // sizes in points
    QColor Color;
    TfrxHAlign HAlign = haLeft;
    TfrxVAlign VAlign = vaTop;
    double GapX = 0;
    double GapY = 0;
    bool WordWrap = false;
    double CharSpacing = 0; // report units; above 0 one character per step
    int CharCount = 0; // the boxes of a text with a pitch
    // The width of a one-line text in its font as MeasureText measured it
    // while preparing (report units; 0 when not measured), so that a device
    // that MeasuresLike() need not shape the text once more to align it.
    double Width = 0;
};

// A rectangle of a prepared page drawn in lines, not filled.
struct TfrxPreparedFrame {
    QRectF Bounds; // report units from the paper's top left corner
    double LineWidth = 0; // report units
};

// A text of a prepared report that is not as it should be on paper.
struct TfrxTextProblem {
    enum TKind {
        Failed, // the text could not be evaluated and stays empty
        TooManyChars, // more characters than FitChars
        TooWide, // wider than FitWidth
    };
    TKind Kind = Failed;
    int Page = 0; // 0-based
    int Index = 0; // of the text object on its page
    QString Text; // the final text (empty when Failed)
    QString Reason; // Failed: why, in German
    // TooManyChars: characters and room; TooWide: widths in millimetres.
    double Length = 0;
    double Room = 0;
};

// A page as it comes out of preparing.
struct TfrxPreparedPage {
    double PaperWidth = 210; // mm
    double PaperHeight = 297; // mm
    TPrinterOrientation Orientation = poPortrait;
    TPicture Background; // encoded; decoded only while it is drawn
    bool BackgroundVisible = true;
    bool BackgroundPrintable = true;
    std::vector<TfrxPreparedText> Texts;
    std::vector<TfrxPreparedFrame> Frames;

    QSizeF PaperSizeUnits() const { return {PaperWidth * fr1mm, PaperHeight * fr1mm}; }
};

// The fonts of one report's objects and their metrics at the measuring
// resolution: making a font ready to measure (finding its font engine)
// costs more than measuring a short text, and a report has thousands of
// texts in a few fonts. Measures as ReportFont and MeasureText do.
class TfrxFontCache {
public:
    QFont Font(const TFontDesc& font);
    QSizeF Measure(const QFont& font, const QString& text);
    // The height alone, which takes no shaping of the text.
    double Height(const QFont& font, const QString& text);

private:
    const QFontMetricsF& metrics(const QFont& font);
    std::vector<std::pair<TFontDesc, QFont>> m_fonts;
    std::vector<std::pair<QFont, QFontMetricsF>> m_metrics;
};

// A report built in memory: pages with text objects, prepared into final
// pages for the preview, the printer and PDF files.
class TfrxReport {
public:
    TfrxReport();
    ~TfrxReport();
    TfrxReport(const TfrxReport&) = delete;
    TfrxReport& operator=(const TfrxReport&) = delete;

    // The report name (shown in the preview's caption, the print job and
    // the PDF title).
    QString ReportName;
    // Asked for every name in an expression before the engine's own names.
    TfrxGetValueEvent OnGetValue;
    // The moment Date, Time and Now report; the current time when unset.
    std::optional<QDateTime> FixedNow;

    // Removes all pages and objects, and the prepared pages.
    void Clear();
    TfrxReportPage* AddPage();
    int PageCount() const { return int(m_pages.size()); }
    TfrxReportPage* Pages(int index) const { return m_pages.at(index).get(); }

    // Evaluates every text and builds the prepared pages, discarding those
    // of an earlier run. Throws EfrxError naming the object and expression
    // that failed; the prepared pages are empty then.
    void Prepare();
    const std::vector<TfrxPreparedPage>& PreparedPages() const { return m_prepared; }
    // What the last Prepare found wrong with texts it went on with, in page
    // and object order.
    const std::vector<TfrxTextProblem>& Problems() const { return m_problems; }

    // Writes the prepared pages (preparing first when there are none) to a
    // PDF file. The background appears as in the preview, or with
    // printableOnly as on paper. Throws EfrxError when the file cannot be
    // written.
    void ExportToPDF(const QString& fileName, bool printableOnly = false);

private:
    friend class TfrxMemoView;
    friend class TfrxReportPage;
    // Checks the new name of self (throwing EfrxError when it is not a
    // valid object name or another page or object has it, without regard to
    // case), then files self under it instead of the old one; empty names
    // are not filed.
    void rename(const QString& oldName, const QString& newName, const void* self);

    std::vector<std::unique_ptr<TfrxReportPage>> m_pages;
    mutable TfrxFontCache m_fonts;
    // Every page and object with a name, by its name folded to one case: a
    // report of thousands of objects checks each new name at once.
    QHash<QString, const void*> m_names;
    std::vector<TfrxPreparedPage> m_prepared;
    std::vector<TfrxTextProblem> m_problems;
};

} // namespace blw
