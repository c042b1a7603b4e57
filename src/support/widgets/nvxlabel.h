#pragma once
#include <QColor>
#include <QLabel>

namespace nvx {

// A caption label drawn in a sunken box or with a bevel line; labels of one
// parent with the same non-zero GroupIndex share one width (that of the
// widest text + 20 pixels).
class TNVXLabel : public QLabel {
    Q_OBJECT
public:
    enum TBorderStyle { bsNone, bsSingle };
    enum TBevel { bvNone, bvLowered, bvRaised };
    enum TBevelStyle { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine };

    explicit TNVXLabel(QWidget* parent = nullptr);
    TNVXLabel(const QString& caption, QWidget* parent = nullptr);

    // The caption ("&" marks the access key); adjusts the size.
    void setText(const QString& text);

    TBorderStyle BorderStyle() const { return m_borderStyle; }
    void setBorderStyle(TBorderStyle s);
    QColor BorderColor() const; // default: the button shadow colour
    void setBorderColor(const QColor& c);
    TBevel Bevel() const { return m_bevel; }
    void setBevel(TBevel b);
    TBevelStyle Bevelstyle() const { return m_bevelStyle; }
    void setBevelstyle(TBevelStyle s);
    int StartTop() const { return m_startTop; }
    void setStartTop(int v);
    int StartLeft() const { return m_startLeft; }
    void setStartLeft(int v);
    bool Autosize() const { return m_autosize; }
    void setAutosize(bool on);
    bool Transparent() const { return m_transparent; }
    void setTransparent(bool on);
    int GroupIndex() const { return m_groupIndex; }
    void setGroupIndex(int index);
    void setWordWrap(bool on);

    // The rectangle the text is drawn in (the client area less the edge and
    // the start offset).
    QRect TextRect() const;
    // The width the text needs, without the 20 pixels of a group.
    int TextWidth() const;
    // Size adjustment: the group width for a group label, the text's size
    // for an auto-sized one.
    void AdjustBounds();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int edgeWidth(Qt::Edge side) const;
    int textFlags() const;
    void announceWidth(int width);

    TBorderStyle m_borderStyle = bsNone;
    QColor m_borderColor;
    TBevel m_bevel = bvLowered;
    TBevelStyle m_bevelStyle = bsBox;
    int m_startTop = 2;
    int m_startLeft = 2;
    bool m_autosize = false;
    bool m_transparent = false;
    int m_groupIndex = 0;
    int m_groupWidth = 0; // the group width known to this label
    int m_announced = 0; // the width this label last announced
};

} // namespace nvx
