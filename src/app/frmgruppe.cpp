/*
 * Builds and runs the group dialog: a fixed-size form with one name field, whose maximum length
 * comes from the group kind, and buttons that accept or reject. Every close attempt goes through
 * done, which runs CloseQuery: the field is copied into the record, an unchanged record closes at
 * once, an accepted one is stored, and otherwise the user chooses whether to save, discard or
 * stay. Store refuses an empty name; otherwise it saves and posts a refresh notification.
 * NewGruppe and EditGruppe prepare the record before the modal run.
 */
#include "frmgruppe.h"
#include "support/widgets/application.h"
#include "support/dialogservice.h"
#include "support/messages.h"
#include "support/notifications.h"
#include "support/widgets/nvxbitbtn.h"
#include "support/widgets/nvxlabel.h"
#include <QLineEdit>

TfrmGruppe::TfrmGruppe(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmGruppe"));
    setWindowTitle(QStringLiteral("Gruppe"));
    setFixedSize(416, 80);

    lblBez = new nvx::TNVXLabel(QStringLiteral("Bezeichnung"), this);
    lblBez->setGeometry(8, 8, 100, 21);
    edtBez = new QLineEdit(this);
    edtBez->setMaxLength(TBLWBasis::NameLength(TBLWKind::Gruppe));
    edtBez->setGeometry(108, 8, 300, 21);
    lblBez->setBuddy(edtBez);

    btnUbernehmen = new nvx::TNVXBitBtn(nvx::TButtonType::btnUebernehmen, QStringLiteral("Übernehmen"), this);
    btnUbernehmen->setGeometry(202, 47, 100, 25);
    // Enter presses the focused button, Übernehmen when the focus is elsewhere.
    btnUbernehmen->setDefault(true);
    connect(btnUbernehmen, &QPushButton::clicked, this, &QDialog::accept);

    btnAbbrechen = new nvx::TNVXBitBtn(nvx::TButtonType::btnAbbrechen, QStringLiteral("Abbrechen"), this);
    btnAbbrechen->setGeometry(308, 47, 100, 25);
    connect(btnAbbrechen, &QPushButton::clicked, this, &QDialog::reject);

    edtBez->setFocus();
}

bool TfrmGruppe::Store()
{
    if (m_gruppe.Bezeichnung().isEmpty()) {
        nvx::ShowError(QStringLiteral("Es kann nicht gespeichert werden so lange Das Feld \"Bezeichnung\" leer ist."));
        edtBez->setFocus();
        return false;
    }
    m_gruppe.Save();
    nvx::PostRefreshNotification();
    return true;
}

bool TfrmGruppe::CloseQuery(int result)
{
    m_gruppe.SetBezeichnung(edtBez->text());
    if (!m_gruppe.Modified)
        return true;
    if (result == QDialog::Accepted) {
        Store();
        // The dialog closes only when the record no longer counts as modified after Store; a
        // refused empty name keeps it open.
        return !m_gruppe.Modified;
    }
    // Any answer other than yes or no, such as cancel, keeps the dialog open.
    switch (nvx::AskYesNoCancel(QStringLiteral("Bisherige Änderungen speichern?"))) {
    case nvx::mrYes:
        Store();
        return !m_gruppe.Modified;
    case nvx::mrNo:
        return true;
    default:
        return false;
    }
}

void TfrmGruppe::done(int result)
{
    // Starts false so that an exception thrown by CloseQuery leaves the dialog open.
    bool mayClose = false;
    try {
        mayClose = CloseQuery(result);
    } catch (const std::exception& e) {
        // The database refused the row: the dialog stays open with the
        // database's message, so the user can change the name.
        nvx::ShowException(e);
        edtBez->setFocus();
    }
    if (mayClose)
        QDialog::done(result);
}

int NewGruppe(QWidget* owner, int programmId)
{
    TfrmGruppe dlg(owner);
    // Only the program is set here; the name reaches the record from the field when the dialog
    // closes.
    dlg.Gruppe().SetProgrammID(programmId);
    return nvx::DialogService::execDialog(&dlg);
}

int EditGruppe(QWidget* owner, int gruppeId)
{
    TfrmGruppe dlg(owner);
    dlg.Gruppe().Load(gruppeId);
    dlg.setWindowTitle(QStringLiteral("Gruppe \"%1\" bearbeiten").arg(dlg.Gruppe().Bezeichnung()));
    // The field must show the loaded name, because CloseQuery copies the field back into the
    // record on every close.
    dlg.edtBez->setText(dlg.Gruppe().Bezeichnung());
    return nvx::DialogService::execDialog(&dlg);
}

bool DeleteGruppe(int gruppeId, const QString& name, qint64 version)
{
    if (!nvx::AskYesNo(QStringLiteral("Soll die Gruppe \"%1\" gelöscht werden?").arg(name)))
        return false;
    TBLWBasis::DeleteByID(TBLWKind::Gruppe, gruppeId, version);
    return true;
}
