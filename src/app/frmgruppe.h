#pragma once
#include "data/blwrecords.h"
#include <QDialog>

class QLineEdit;
namespace nvx {
class TNVXBitBtn;
class TNVXLabel;
} // namespace nvx

// The dialog in which the user names a new group or renames one. It edits
// one group record and stores it when the user confirms.
class TfrmGruppe : public QDialog {
    Q_OBJECT
public:
    explicit TfrmGruppe(QWidget* owner = nullptr);

    TBLWGruppe& Gruppe() { return m_gruppe; }

    // The close check, run on every attempt to close (OK, Cancel, Escape,
    // the close box): true when the dialog may close with this result.
    bool CloseQuery(int result);
    // The store step: the name is checked, the record saved and the
    // refresh notification posted. False when nothing was stored.
    bool Store();

    void done(int result) override;

    nvx::TNVXLabel* lblBez;
    QLineEdit* edtBez;
    nvx::TNVXBitBtn* btnUbernehmen;
    nvx::TNVXBitBtn* btnAbbrechen;

private:
    TBLWGruppe m_gruppe;
};

// New group of the given program number; returns the dialog's result.
int NewGruppe(QWidget* owner, int programmId);
// Renames the group with this identifier; returns the dialog's result.
int EditGruppe(QWidget* owner, int gruppeId);
// Asks and deletes the group with its forms and their filled copies; true
// when it was deleted.
bool DeleteGruppe(int gruppeId, const QString& name, qint64 version = -1);
