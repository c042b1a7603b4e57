#pragma once
#include <QImage>
#include <QPushButton>
#include <QString>

namespace nvx {

// The platform's stock kinds of a glyph button; the program's dialogs use
// the stock types of TNVXBitBtn instead.
enum class TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };

// A push button with a glyph: a bitmap strip of NumGlyphs pictures (normal,
// disabled, pressed, hot) or a PNG picture that it paints with its caption.
class TNVXCustomBitBtn : public QPushButton {
    Q_OBJECT
public:
    explicit TNVXCustomBitBtn(QWidget* parent = nullptr);

    const QImage& Glyph() const { return m_glyph; }
    void setGlyph(const QImage& glyph);
    int NumGlyphs() const { return m_numGlyphs; }
    void setNumGlyphs(int n);

    TBitBtnKind Kind() const { return m_kind; }
    void setKind(TBitBtnKind kind) { m_kind = kind; }

    const QImage& PngImage() const { return m_png; }
    void setPngImage(const QImage& png);
    bool BlendWhenDisabled() const { return m_blendDisabled; }
    bool GreyWhenDisabled() const { return m_greyDisabled; }
    void setPngOptions(bool blendWhenDisabled, bool greyWhenDisabled);

protected:
    void updateIcon();

private:
    QImage m_glyph;
    int m_numGlyphs = 1;
    TBitBtnKind m_kind = TBitBtnKind::bkCustom;
    QImage m_png;
    bool m_blendDisabled = true;
    bool m_greyDisabled = true;
};

// Stock types: each sets a glyph resource and a standard caption.
enum class TButtonType {
    btnCustom,
    btnAbbrechen,
    btnAktualisieren,
    btnAnlegen,
    btnArchivieren,
    btnAusschneiden,
    btnBaumansicht,
    btnBearbeiten,
    btnBeenden,
    btnDrucken,
    btnDruckoptionen,
    btnEinfuegen,
    btnEMail,
    btnErster,
    btnExcel,
    btnExportieren,
    btnFiltern,
    btnHilfe,
    btnImportieren,
    btnInformation,
    btnInternet,
    btnKalender,
    btnKopieren,
    btnLetzter,
    btnListedrucken,
    btnLoeschen,
    btnNaechster,
    btnNotizen,
    btnOeffnen,
    btnRechner,
    btnScannen,
    btnSchliessen,
    btnSchriftart,
    btnSenden,
    btnSichern,
    btnSpeichern,
    btnSuchen,
    btnTeiltextsuche,
    btnTelefon,
    btnUebernehmen,
    btnVorheriger,
    btnVorschau,
    btnWerkzeug,
    btnWord,
    btnBrennen,
    btnVerbuchen,
    btnStarten,
    btnAktuallisieren,
    btnHelfen,
    btnLetzer,
    btnOben,
    btnHoch,
    btnRunter,
    btnUnten
};

// The standard caption ("&Übernehmen") and glyph resource ("BTNUEBERNEHMEN")
// of a stock type; both empty for btnCustom.
QString ButtonTypeCaption(TButtonType type);
QString ButtonTypeResource(TButtonType type);

// The glyph size for a button of this width and height: 16 below 33
// pixels, 24 up to 40, 32 from 41 (of the smaller side).
int GlyphSizeFor(int width, int height);

// The stock button of the program's dialogs.
class TNVXBitBtn : public TNVXCustomBitBtn {
    Q_OBJECT
public:
    explicit TNVXBitBtn(QWidget* parent = nullptr);
    TNVXBitBtn(TButtonType type, const QString& caption, QWidget* parent = nullptr);

    TButtonType ButtonType() const { return m_type; }
    void setButtonType(TButtonType type);
    bool ButtonText() const { return m_buttonText; }
    void setButtonText(bool on);
    bool DefaultCaption() const { return m_defaultCaption; }
    void setDefaultCaption(bool on);

    // The stored caption; ignored while DefaultCaption is set with a stock type.
    QString Caption() const { return m_caption; }
    void setCaption(const QString& caption);

    // Settable only for btnCustom.
    QString GlyphResourceName() const { return m_resource; }
    void setGlyphResourceName(const QString& name);

    // The glyph size the picture was last loaded for (0 before the first load).
    int LoadedGlyphSize() const { return m_loadedSize; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void loadPicture();
    void updateCaption();

    TButtonType m_type = TButtonType::btnCustom;
    bool m_buttonText = true;
    bool m_defaultCaption = false;
    QString m_caption;
    QString m_resource;
    int m_loadedSize = 0;
};

} // namespace nvx
