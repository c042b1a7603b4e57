/*
 * Hands PDF documents to a CUPS queue through libcups. DialogJobOptions turns the print dialog's
 * choices into a name/value list. TfrxCupsJob opens its own HTTP connection, creates the job with
 * those options laid over the queue's defaults, starts its one PDF document and offers a
 * write-only device that streams bytes straight to CUPS. The caller must construct the job, write
 * the whole document to Document(), then call Finish. Any failure after the job exists cancels it
 * and throws EfrxError, whose text failureText builds from the last CUPS status and message; a job
 * dropped unfinished is cancelled by the destructor.
 */
#include "frxprintjob.h"
#include "report/frxreport.h"
#include <QPrintEngine>
#include <QPrinter>
#include <algorithm>
#include <cups/cups.h>
#include <memory>

namespace blw {

namespace {

// Erases every earlier entry of the name before appending, so the list keeps one entry per name
// and the last call wins.
void setOption(TfrxJobOptions& options, const QByteArray& name, const QByteArray& value)
{
    const auto same = [&](const auto& option) { return option.first == name; };
    options.erase(std::remove_if(options.begin(), options.end(), same), options.end());
    options.emplace_back(name, value);
}

// The options of a job, with the CUPS strings kept alive as long as it.
class TCupsOptions {
public:
    TCupsOptions() = default;
    TCupsOptions(const TCupsOptions&) = delete;
    TCupsOptions& operator=(const TCupsOptions&) = delete;
    // Frees the array and the strings cupsAddOption copied into it; copying is deleted so that
    // only one object ever frees them.
    ~TCupsOptions() { cupsFreeOptions(m_count, m_options); }

    // cupsAddOption may reallocate the array, so both the pointer and the count are taken from
    // each call.
    void Set(const char* name, const char* value) { m_count = cupsAddOption(name, value, m_count, &m_options); }
    bool Has(const char* name) const { return cupsGetOption(name, m_count, m_options) != nullptr; }
    int Count() const { return m_count; }
    cups_option_t* Options() const { return m_options; }

private:
    int m_count = 0;
    cups_option_t* m_options = nullptr;
};

struct TDestFree {
    // cupsGetNamedDest hands back a single destination, hence the count of 1.
    void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};

QString lastCupsError()
{
    return QString::fromUtf8(cupsLastErrorString()).trimmed();
}

// Why the queue did not take the job, in German, with CUPS's own words;
// otherwise says it where the status says nothing more.
QString failureText(const QString& printerName, ipp_status_t status, const QString& why, const QString& otherwise)
{
    QString text;
    switch (status) {
    case IPP_STATUS_ERROR_NOT_FOUND:
        text = QStringLiteral("Den Drucker \"%1\" gibt es nicht mehr.").arg(printerName);
        break;
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
        text = QStringLiteral("Der Drucker \"%1\" nimmt zurzeit keine Druckaufträge an.").arg(printerName);
        break;
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
        text = QStringLiteral("Der Druckdienst (CUPS) ist nicht erreichbar.");
        break;
    default:
        text = otherwise;
        break;
    }
    if (!why.isEmpty())
        text += QStringLiteral(" (%1)").arg(why);
    return text;
}

// Reads the status and message first, before any other libcups call can overwrite them.
[[noreturn]] void refused(const QString& printerName)
{
    throw EfrxError(failureText(printerName, cupsLastError(), lastCupsError(),
                                QStringLiteral("Der Drucker \"%1\" hat den Druckauftrag abgelehnt.").arg(printerName)));
}

} // namespace

TfrxJobOptions DialogJobOptions(QPrinter& printer)
{
    TfrxJobOptions options;
    const int copies = std::max(1, printer.copyCount());
    if (copies > 1) {
        setOption(options, "copies", QByteArray::number(copies));
        setOption(options, "Collate", printer.collateCopies() ? "True" : "False");
    }
    // Every page goes onto upright paper: the long edge is the one to turn
    // over, unless the dialog asked for the short one.
    switch (printer.duplex()) {
    case QPrinter::DuplexNone:
        setOption(options, "sides", "one-sided");
        break;
    case QPrinter::DuplexAuto:
    case QPrinter::DuplexLongSide:
        setOption(options, "sides", "two-sided-long-edge");
        break;
    case QPrinter::DuplexShortSide:
        setOption(options, "sides", "two-sided-short-edge");
        break;
    }
    if (printer.colorMode() == QPrinter::GrayScale)
        setOption(options, "print-color-mode", "monochrome");
    // The dialog's CUPS options form a flat name, value list read two at a time; a trailing name
    // without a value is skipped. They are set last, so they replace copies, sides or colour set
    // above.
    const QStringList dialog =
        printer.printEngine()->property(QPrintEngine::PrintEnginePropertyKey(kCupsOptionsKey)).toStringList();
    for (qsizetype i = 0; i + 1 < dialog.size(); i += 2)
        setOption(options, dialog[i].toUtf8(), dialog[i + 1].toUtf8());
    return options;
}

TfrxCupsJob::TfrxCupsJob(const QString& printerName, const QString& title, const TfrxJobOptions& options)
    : m_printerName(printerName), m_queue(printerName.section(u'/', 0, 0).toUtf8())
{
    m_http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
    if (!m_http)
        throw EfrxError(failureText(printerName, IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, lastCupsError(), {}));
    // The destructor does not run when the constructor throws, so the connection is closed here
    // and the error passed on.
    try {
        const QByteArray instance = printerName.section(u'/', 1).toUtf8();
        const std::unique_ptr<cups_dest_t, TDestFree> dest(
            cupsGetNamedDest(m_http, m_queue.constData(), instance.isEmpty() ? nullptr : instance.constData()));
        if (!dest) {
            // Not found, unless the service itself did not answer.
            const bool unreachable = cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
            throw EfrxError(failureText(printerName,
                                        unreachable ? IPP_STATUS_ERROR_SERVICE_UNAVAILABLE : IPP_STATUS_ERROR_NOT_FOUND,
                                        unreachable ? lastCupsError() : QString(), {}));
        }

        // Options the caller passed are set first; a queue default is added only for a name still
        // missing.
        TCupsOptions job;
        for (const auto& [name, value] : options)
            job.Set(name.constData(), value.constData());
        // The queue's own defaults (set with lpoptions) where the dialog
        // chose nothing.
        for (int i = 0; i < dest->num_options; ++i)
            if (!job.Has(dest->options[i].name))
                job.Set(dest->options[i].name, dest->options[i].value);

        const QByteArray name = title.toUtf8();
        m_id = cupsCreateJob(m_http, m_queue.constData(), name.constData(), job.Count(), job.Options());
        // A job number of 0 or less means no job was created, so there is nothing to cancel; later
        // failures go through fail, which cancels it.
        if (m_id <= 0)
            refused(printerName);
        // Marked as the last document, so this PDF is the job's only one.
        if (cupsStartDocument(m_http, m_queue.constData(), m_id, name.constData(), CUPS_FORMAT_PDF, 1)
            != HTTP_STATUS_CONTINUE)
            fail(QStringLiteral("Der Druckauftrag an \"%1\" konnte nicht vollständig übergeben werden.")
                     .arg(printerName));
    } catch (...) {
        httpClose(m_http);
        throw;
    }
    // Made only once the document is started, so Document() is never reached on a half-built job.
    m_document = std::make_unique<TDocument>(m_http);
}

TfrxCupsJob::~TfrxCupsJob()
{
    // Cancels while the connection is still open; the document is dropped before the connection it
    // writes to is closed.
    if (!m_finished && m_id > 0)
        cupsCancelJob2(m_http, m_queue.constData(), m_id, 0);
    m_document.reset();
    httpClose(m_http);
}

void TfrxCupsJob::fail(const QString& otherwise)
{
    // The reason of the failure, not that of the cancelling.
    const ipp_status_t status = cupsLastError();
    const QString why = lastCupsError();
    if (m_id > 0)
        cupsCancelJob2(m_http, m_queue.constData(), m_id, 0);
    m_finished = true;
    throw EfrxError(failureText(m_printerName, status, why, otherwise));
}

QIODevice& TfrxCupsJob::Document()
{
    return *m_document;
}

int TfrxCupsJob::Finish()
{
    // Sent is false once any write was refused, even if closing the document then succeeds.
    const bool sent = m_document->Sent();
    const ipp_status_t finished = cupsFinishDocument(m_http, m_queue.constData());
    // Statuses above IPP_STATUS_OK_CONFLICTING are errors; the successful ones, such as options
    // ignored, pass.
    if (!sent || finished > IPP_STATUS_OK_CONFLICTING)
        fail(
            QStringLiteral("Der Druckauftrag an \"%1\" konnte nicht vollständig übergeben werden.").arg(m_printerName));
    m_finished = true;
    return m_id;
}

TfrxCupsJob::TDocument::TDocument(http_t* http) : m_http(http)
{
    // Unbuffered, so every write reaches writeData at once.
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 TfrxCupsJob::TDocument::writeData(const char* data, qint64 size)
{
    // libcups gathers small pieces into its own buffer.
    if (m_sent)
        m_sent = cupsWriteRequestData(m_http, data, size_t(size)) == HTTP_STATUS_CONTINUE;
    return size;
}

} // namespace blw
