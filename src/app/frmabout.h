#pragma once
#include <QDialog>

class QLabel;
namespace nvx {
class TNVXBitBtn;
}

// The program information window ("Über..."): the program's description,
// its version and build date, and the maker.
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* owner = nullptr);

    QLabel* lblDescription;
    QLabel* lblVersion;
    QLabel* lblBuildDate;
    QLabel* lblCompany;
    QLabel* lblSystem;
    nvx::TNVXBitBtn* btnSchliessen;
};

// Shows the program information modally.
void ShowAbout(QWidget* owner);
