#pragma once
#include <QDialog>

// The program's base window: a plain window of 700 x 500 pixels. The
// editing windows (designer, fill-in window) derive from it through
// TfrmDetail.
class TfrmBlattwerkBasis : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBlattwerkBasis(QWidget* owner = nullptr);
};
