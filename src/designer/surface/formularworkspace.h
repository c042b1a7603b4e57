#pragma once
// The design surface: one page of a form definition at a chosen zoom, with
// its background picture stretched over the page and every text mark at its
// place. The designer runs it in design mode (select, drag, nudge, place and
// delete marks); the fill-in window runs it in fill mode (the window
// supplies each mark's text, only input fields can be selected).
#include "model/formular.h"
#include "model/placement.h"
#include <QFutureWatcher>
#include <QImage>
#include <QPoint>
#include <QPixmap>
#include <QSet>
#include <QRect>
#include <QRectF>
#include <QScrollArea>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TFormularScrollBox;

class TFormularWorkspace : public QWidget {
    Q_OBJECT
public:
    explicit TFormularWorkspace(QWidget* parent = nullptr);
    ~TFormularWorkspace() override;

    // --- state ---------------------------------------------------------
    blw::TFormularPage* Page() const { return m_page; }
    // Shows the page (not owned): resizes the surface, then selects -1.
    void SetPage(blw::TFormularPage* page);

    int SelectedIndex() const { return m_selectedIndex; }
    void SetSelectedIndex(int index) { SelectTextmark(index); }
    // Ignored for an index below -1 or past the last mark, and when
    // OnChangeIndex refuses; otherwise stores it, raises OnSelect, scrolls
    // the mark into view and redraws.
    void SelectTextmark(int index);

    bool DesignMode() const { return m_designMode; }
    void SetDesignMode(bool on);
    // Set by the fill-in window while its edit box lies over the selected
    // mark: the mark is then not drawn.
    bool EditorActive() const { return m_editorActive; }
    void SetEditorActive(bool on);
    // Marks whose value does not print as it should (fill mode): drawn with
    // a red frame.
    bool IsFlagged(const blw::TTextmark* mark) const { return m_flagged.contains(mark); }
    void SetFlagged(const QSet<const blw::TTextmark*>& marks);
    bool InsertMode() const { return m_insertMode; }

    int Zoom() const { return m_zoom; }
    // Percent; a zoom of 0 or less is taken as it is (nothing divides by it).
    void SetZoom(int zoom);
    int PixelsPerInch() const { return m_pixelsPerInch; }
    void SetPixelsPerInch(int ppi);
    // Snap distance in pixels; 0 or less switches snapping off.
    int Raster() const { return m_raster; }
    void SetRaster(int raster) { m_raster = raster; }
    // Font and alignment given to the next new mark.
    const blw::TFontDesc& Font() const { return m_font; }
    void SetFont(const blw::TFontDesc& font) { m_font = font; }
    blw::TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(blw::TAlignment a) { m_alignment = a; }
    // The surface colour (white in both windows).
    void SetColor(const QColor& color);
    QColor Color() const { return m_color; }

    // --- events --------------------------------------------------------
    // After every change of the selection and after marks moved by drag or
    // keyboard.
    std::function<void(TFormularWorkspace*)> OnSelect;
    // Fill mode: the text drawn for the mark of this name.
    std::function<void(const QString& name, QString& text)> OnGetText;
    // Asked before the selection changes; false keeps the old selection.
    std::function<bool(int newIndex)> OnChangeIndex;
    // Fill mode: a press on an input field, after it is selected.
    std::function<void(int index)> OnTextmarkClick;
    // Design mode: a click on a proposal (below) that lies on no mark.
    std::function<void(int index)> OnTakeProposal;
    // A new mark put down at a point of the paper (mm), before it is
    // selected: may place it otherwise (in the box printed there).
    std::function<void(blw::TTextmark& mark, const QPoint& mm)> OnPlaceNewMark;

    // --- proposals -----------------------------------------------------
    // Rectangles of the paper (mm) offered as marks: drawn dashed over the
    // page, apart from the marks. Cleared by SetPage.
    const std::vector<QRectF>& Proposals() const { return m_proposals; }
    void SetProposals(std::vector<QRectF> proposals);
    QRect ProposalRect(int index) const;
    // The first proposal that holds the point; -1 for none.
    int ProposalAt(const QPoint& pos) const;

    // --- conversions ---------------------------------------------------
    int MMToPixels(int mm) const;
    int PixelsToMM(int px) const;
    // The point size a mark's font is drawn at: its size scaled by the zoom.
    int ScaledPointSize(const blw::TFontDesc& font) const;
    // The mark's font for drawing on this surface.
    QFont ScaledFont(const blw::TFontDesc& font) const;

    // --- marks ---------------------------------------------------------
    int TextmarkCount() const;
    blw::TTextmark* Textmark(int index) const;
    // The text drawn for a mark: OnGetText's, a fixed mark's text or name,
    // or CharCount times "#".
    QString TextmarkText(const blw::TTextmark* mark) const;
    // The mark's rectangle in surface pixels for the given text (its own
    // text when none is given). A comb's boxes reach from the pixel nearest
    // to their first edge on paper to the one nearest to their last.
    QRect TextmarkRect(const blw::TTextmark* mark, const std::optional<QString>& text = std::nullopt) const;
    // Where a click takes the mark: the rectangle of the text it shows, a
    // comb text running past its boxes included, and at least the rectangle
    // the designer draws for it, which the user laid over the box printed on
    // the paper, each with the frame drawn around it. So an empty field
    // takes a click anywhere in its box, not only on its short placeholder.
    QRect TextmarkBox(const blw::TTextmark* mark) const;
    // The index of the first mark, in the page's order, whose box holds the
    // point; -1 for none.
    int TextmarkAt(const QPoint& pos) const;
    // The anchor point (Left, Top) in pixels.
    QPoint AnchorOf(const blw::TTextmark* mark) const;
    // A candidate anchor point snapped to the first mark whose top or left
    // lies closer than Raster.
    QPoint Snap(QPoint p) const;

    void DeleteSelected();
    // Swaps the selected mark with its next (down) or previous neighbour,
    // keeping it selected.
    void MoveSelected(bool down);
    // Selects the next or previous input field; false when there is none.
    bool SelectNextInput(bool forward);
    // Starts (on) or ends placing a new mark. Throws without a page.
    void BeginInsert(bool on);
    // Scrolls the enclosing scroll box so that the selected mark is seen.
    void ScrollSelectedIntoView();
    // Sizes and places the surface for the page at the zoom.
    void ResizeToPage();

    // The enclosing scroll box, if the surface lies in one.
    TFormularScrollBox* ScrollBox() const;
    // True while a mark is being dragged.
    bool Dragging() const { return m_dragging; }
    // Whether the point lies on the free edge of the selected comb mark (one
    // with a pitch), which the mouse drags to change its number of boxes
    // (design mode); the number and the pitch are shown while dragging.
    bool OnCombEdge(const QPoint& pos) const;
    // The largest surface, in pixels, for which the stretched background
    // and the picture of the page with its marks are kept between paints;
    // a larger one is drawn afresh on every paint.
    qint64 MaxCachedPixels() const { return m_maxCachedPixels; }
    void SetMaxCachedPixels(qint64 pixels);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The rectangle of a text's span, h pixels high.
    static QRect spanRect(const blw::TMarkSpan<int>& span, int h);
    // A length on the paper in pixels, not rounded.
    double exactPixels(double mm) const;
    // A span in whole pixels: each edge at the pixel nearest to it.
    static blw::TMarkSpan<int> rounded(const blw::TMarkSpan<double>& span, int top);
    // Where the boxes of a comb mark (one with a pitch) lie for a text of
    // length characters, and where the characters of the text lie, in
    // pixels not rounded: the places the print gives them. Rounding only
    // each edge, not the pitch, keeps a row of boxes as long as on paper.
    blw::TMarkSpan<double> combBoxes(const blw::TTextmark* mark, qsizetype length) const;
    blw::TMarkSpan<double> combTextSpan(const blw::TTextmark* mark, qsizetype length) const;
    QRect previewRect(const QPoint& mousePos) const;
    void paintMark(QPainter& p, int index);
    void paintBackground(QPainter& p, const QRect& area);
    void paintFocusFrame(QPainter& p) const;
    void paintProposals(QPainter& p) const;
    // Where Return puts a new mark down while placing one.
    QPoint keyboardInsertPoint() const;
    // Everything a mark's painting can touch: its rectangle with the frames
    // and room for glyphs reaching past it.
    QRect paintedRect(const blw::TTextmark* mark) const;
    // Brings the picture of the page without the selected mark up to date;
    // false when the surface is too large to keep one.
    bool prepareLayer();
    void placeNewMark(const QPoint& pos);
    void resizeCombTo(QMouseEvent* event);
    void dragTo(const QPoint& pos);
    void endDrag();
    void raiseSelect();
    bool handleDesignKey(QKeyEvent* event);

    blw::TFormularPage* m_page = nullptr;
    std::vector<QRectF> m_proposals;
    int m_selectedIndex = -1;
    bool m_designMode = false;
    bool m_editorActive = false;
    bool m_insertMode = false;
    int m_zoom = 100;
    int m_pixelsPerInch = 96;
    int m_raster = 8;
    blw::TFontDesc m_font;
    blw::TAlignment m_alignment = blw::taLeftJustify;
    QColor m_color = Qt::white;

    // Mouse state.
    QPoint m_dragOffset;
    QPoint m_pressPos;
    bool m_dragPending = false;
    bool m_dragging = false;
    bool m_resizing = false;
    std::optional<QPoint> m_previewPos;

    // The background scaled to the surface, made once per size and picture
    // on a worker thread: a page turned to at a high zoom shows at once, the
    // part painted scaled as it is painted, until the stretched copy is
    // there. The picture's bytes are held so that their address identifies
    // them. The worker puts the copy into a slot of its request, from which
    // the surface moves it into its pixmap: the copy (tens of megabytes at
    // a high zoom) is held once, not also as the future's result.
    bool backgroundReady() const;
    void scaleBackground(const QImage& image);
    void takeScaledBackground();
    QPixmap m_background;
    QByteArray m_backgroundData;
    QSize m_backgroundSize;
    QFutureWatcher<void> m_scaling; // of m_scalingData to m_scalingSize
    std::shared_ptr<QImage> m_scalingSlot; // filled by m_scaling's worker
    QByteArray m_scalingData;
    QSize m_scalingSize;
    qint64 m_maxCachedPixels = 40'000'000;

    // The page as painted without the selected mark: a drag, which repaints
    // on every mouse move, copies it and draws only the moving mark anew.
    // It is made again when anything it shows differs from what it was
    // drawn from.
    struct LayerMark {
        QString text;
        blw::TFontDesc font;
        int left = 0, top = 0, charCount = 0, charSpacing = 0;
        blw::TAlignment alignment = blw::taLeftJustify;
        bool flagged = false;
        bool operator==(const LayerMark&) const = default;
    };
    struct LayerKey {
        const char* picture = nullptr;
        qsizetype pictureSize = 0;
        QSize size;
        qreal pixelRatio = 1;
        int zoom = 0, pixelsPerInch = 0;
        QRgb color = 0;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        int selected = -1;
        std::vector<LayerMark> marks;
        bool operator==(const LayerKey&) const = default;
    };
    QSet<const blw::TTextmark*> m_flagged;
    QPixmap m_layer;
    LayerKey m_layerKey;
    QByteArray m_layerPicture;
    std::vector<QRect> m_layerRects; // paintedRect of every mark in the layer

    // Fonts of the marks at the current zoom and resolution.
    mutable std::vector<std::pair<blw::TFontDesc, QFont>> m_fonts;
};

// The scroll box around the surface: no border, grey, scrolling to the
// surface's size, which lies 10 pixels from its top left corner. A child
// getting the focus is not scrolled into view; only the surface's own rule
// scrolls.
class TFormularScrollBox : public QScrollArea {
    Q_OBJECT
public:
    explicit TFormularScrollBox(QWidget* parent = nullptr);

    // The widget inside that holds the surface (the parent to create it on).
    QWidget* Content() const { return m_content; }
    // Horizontal and vertical scroll positions.
    int HorzPosition() const;
    int VertPosition() const;
    void SetHorzPosition(int value);
    void SetVertPosition(int value);
    // Fits the scroll range to the children of the content.
    void UpdateRange();

    // The hosting window's wheel handler: true when it handled the turn.
    // Without one, the wheel scrolls as usual.
    std::function<bool(QWheelEvent*)> OnMouseWheel;

protected:
    bool focusNextPrevChild(bool next) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_content;
};
