// Fuzzes the argument reader of blattwerk-export. The input is the list of
// arguments, separated by NUL bytes. Besides crashes and sanitizer reports
// it checks:
// - an accepted call is complete: either copies or a form with a CSV file,
//   an output file, and no batch option on a copy; or a backup alone; or
//   a list, of one form at most;
// - the accepted call written out again in the long form reads as the same
//   call.
// The same input is also read as the contents of a password file: a taken
// password is the first line, never empty, without line end; a refusal's
// message never holds the line.
#include "export/exportargs.h"
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace blw;

namespace {

[[noreturn]] void fail(const char* what, const QStringList& args)
{
    std::fprintf(stderr, "%s\n%s\n", what, qPrintable(args.join(QStringLiteral(" | "))));
    std::abort();
}

QStringList writtenOut(const TExportArgs& a)
{
    QStringList out;
    auto add = [&](const char* option, const QString& value) {
        if (!value.isEmpty())
            out << QString::fromLatin1(option) << value;
    };
    add("--database", a.Database);
    for (const int id : a.CopyIDs)
        add("--copy", QString::number(id));
    if (a.FormID >= 0)
        add("--form", QString::number(a.FormID));
    add("--csv", a.CsvFile);
    add("--output", a.Output);
    add("--store", a.StoreColumn);
    add("--user", a.User);
    add("--password-file", a.PasswordFile);
    add("--backup", a.BackupFile);
    add("--existing", a.Existing);
    if (a.PaperOnly)
        out << QStringLiteral("--paper");
    if (a.Strict)
        out << QStringLiteral("--strict");
    if (a.List)
        out << QStringLiteral("--list");
    return out;
}

bool same(const TExportArgs& a, const TExportArgs& b)
{
    return a.Database == b.Database && a.CopyIDs == b.CopyIDs && a.FormID == b.FormID && a.CsvFile == b.CsvFile
        && a.Output == b.Output && a.StoreColumn == b.StoreColumn && a.PaperOnly == b.PaperOnly && a.Help == b.Help
        && a.User == b.User && a.PasswordFile == b.PasswordFile && a.BackupFile == b.BackupFile && a.Strict == b.Strict
        && a.Existing == b.Existing && a.List == b.List;
}

void checkPasswordFile(const QByteArray& content)
{
    QString password;
    const auto fault = PasswordFromFileContent(content, QStringLiteral("pw"), password);
    QByteArray line = content.left(content.indexOf('\n') < 0 ? content.size() : content.indexOf('\n'));
    if (line.endsWith('\r'))
        line.chop(1);
    const QString text = QString::fromUtf8(line);
    if (!fault) {
        if (password.isEmpty() || password.contains(u'\n') || password != text)
            fail("the password is not the first line", {password});
        return;
    }
    if (!password.isEmpty())
        fail("a refused file still gave a password", {password});
    if (!text.isEmpty() && fault->contains(text))
        fail("the message holds the password", {*fault});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList args;
    for (const QByteArray& part : input.split('\0'))
        args << QString::fromUtf8(part);

    checkPasswordFile(input);

    TExportArgs a;
    if (ParseExportArgs(args, a) || a.Help)
        return 0;
    const bool copy = !a.CopyIDs.isEmpty();
    if (a.List) {
        if (copy || !a.BackupFile.isEmpty() || !a.Output.isEmpty() || !a.CsvFile.isEmpty())
            fail("a list accepted with other work", args);
    } else if (!a.BackupFile.isEmpty()) {
        if (copy || a.FormID >= 0 || !a.Output.isEmpty())
            fail("a backup accepted with other work", args);
    } else if (copy == (a.FormID >= 0)) {
        fail("neither or both of copy and form accepted", args);
    }
    if (!a.List && a.BackupFile.isEmpty() && a.Output.isEmpty())
        fail("accepted without an output", args);
    if (!a.List && a.FormID >= 0 && a.CsvFile.isEmpty())
        fail("form accepted without a CSV file", args);
    if (copy && (!a.CsvFile.isEmpty() || !a.StoreColumn.isEmpty() || a.Strict || !a.Existing.isEmpty()))
        fail("batch option accepted with a copy", args);
    if (!a.Existing.isEmpty() && a.StoreColumn.isEmpty())
        fail("--existing accepted without --store", args);

    TExportArgs again;
    if (const auto fault = ParseExportArgs(writtenOut(a), again))
        fail("the call written out again is refused", args);
    if (!same(a, again))
        fail("the call written out again reads differently", args);
    return 0;
}
