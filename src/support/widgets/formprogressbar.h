#pragma once
// The window shown while the database schema is brought up to date.

#include <QDialog>

class QFrame;
class QLabel;
class QProgressBar;

namespace nvx {

class TFormProgressBar : public QDialog {
    Q_OBJECT
public:
    explicit TFormProgressBar(QWidget* owner = nullptr);

    // Shows the database name, shortened in the middle when it does not fit.
    void SetInfo(const QString& databaseName);

    QFrame* Panel = nullptr;
    QLabel* LabelInfo = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QLabel* LabelHinweis = nullptr;
};

} // namespace nvx
