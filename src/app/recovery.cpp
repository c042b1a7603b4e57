/*
 * Offers each recovery file of the open database to the window kind that wrote it, then acts on
 * the user's answer: Yes restores, No deletes, anything else leaves the file. The kind stored in
 * the file picks a restore function from a fixed table. A file whose kind is not in the table is
 * skipped without a question and stays on disk.
 */
#include "recovery.h"
#include "data/dmmain.h"
#include "designer/frmformular.h"
#include "fillin/window/frminhalt.h"
#include "support/messages.h"
#include "support/recoveryfile.h"
#include <QHash>
#include <functional>

namespace {

using TRestore = std::function<void(QWidget*, const nvx::TRecoveryData&)>;

// The windows that write recovery files, by their kind.
const QHash<QString, TRestore>& restorers()
{
    // A function-local static, built on the first call and shared by every later one; the keys are
    // the kinds the two windows write.
    static const QHash<QString, TRestore> table = {
        {QString::fromLatin1(TfrmFormular::kRecoveryKind), &TfrmFormular::RestoreFormular},
        {QString::fromLatin1(TfrmInhalt::kRecoveryKind), &TfrmInhalt::RestoreInhalt},
    };
    return table;
}

} // namespace

void OfferRecoveryFiles(QWidget* owner)
{
    // Without a connected data module there is no database name to look files up by, so nothing is
    // offered.
    if (!dmMain || !dmMain->Connected())
        return;
    for (const nvx::TRecoveryData& data : nvx::TRecoveryFile::ReadAll(dmMain->DatabaseName())) {
        const auto restore = restorers().constFind(data.Kind);
        if (restore == restorers().constEnd())
            continue;
        const QString question = QStringLiteral("Es gibt ungesicherte Änderungen an „%1“ vom %2. Wiederherstellen?")
                                     .arg(data.Title, data.Written.toString(QStringLiteral("dd.MM.yyyy HH:mm")));
        // Escape or the close box decide nothing: the file is offered again
        // at the next start.
        switch (nvx::AskYesNoCancel(question, false)) {
        case nvx::mrYes:
            // An exception from the restore is reported through HandleExceptions and the loop goes
            // on with the next file; this loop removes no file on Yes.
            nvx::HandleExceptions([&] { (*restore)(owner, data); });
            break;
        case nvx::mrNo:
            nvx::TRecoveryFile::Remove(data.FileName);
            break;
        default:
            break;
        }
    }
}
