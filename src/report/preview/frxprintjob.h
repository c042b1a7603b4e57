#pragma once
// Print jobs handed to a CUPS queue as PDF documents of our own: CUPS
// takes PDF, so a job holds exactly what the PDF export writes (every
// picture as its own bytes) and goes to the queue with the options the
// print dialog chose.
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

class QPrinter;
typedef struct _http_s http_t;

namespace blw {

// The key under which Qt's CUPS print engine keeps the options the print
// dialog hands on to CUPS (name, value, name, value, ...).
inline constexpr int kCupsOptionsKey = 0xfe00;

// Options of a job as CUPS names them ("copies", "2"); a later one of the
// same name replaces an earlier one.
using TfrxJobOptions = std::vector<std::pair<QByteArray, QByteArray>>;

// The options the print dialog chose on printer: copies of each page and
// whether they are collated, the sides of the paper, grey print, and
// every option the dialog hands on to CUPS itself (its job and printer
// options). The paper ("media") is each job's own.
TfrxJobOptions DialogJobOptions(QPrinter& printer);

// A job on a CUPS queue being handed its one document. Made, the queue
// has the job (found by printerName, "queue" or "queue/instance", titled
// title, with options over the queue's own defaults) and waits for the
// document, which is written to Document() as it is made; Finish() then
// waits until the queue has all of it. A job not finished is cancelled,
// and nothing of it is printed. The job is made on a connection of its
// own, so that it can be made on another thread while the document is
// drawn, and then be used on this one (by one thread at a time).
class TfrxCupsJob {
public:
    // Throws EfrxError with a German text when the queue is gone, refuses
    // the job or cannot be reached.
    TfrxCupsJob(const QString& printerName, const QString& title, const TfrxJobOptions& options);
    ~TfrxCupsJob();
    TfrxCupsJob(const TfrxCupsJob&) = delete;
    TfrxCupsJob& operator=(const TfrxCupsJob&) = delete;

    // Where the document goes. Writing to it never fails; a document the
    // queue stopped taking makes Finish() fail.
    QIODevice& Document();
    // Returns the job's number once the queue has the whole document.
    // Throws EfrxError as the constructor does, the job then cancelled.
    int Finish();

private:
    class TDocument : public QIODevice {
    public:
        explicit TDocument(http_t* http);
        bool isSequential() const override { return true; }
        bool Sent() const { return m_sent; }

    protected:
        qint64 readData(char*, qint64) override { return -1; }
        qint64 writeData(const char* data, qint64 size) override;

    private:
        http_t* m_http;
        bool m_sent = true;
    };

    [[noreturn]] void fail(const QString& otherwise);

    QString m_printerName;
    QByteArray m_queue;
    http_t* m_http = nullptr;
    int m_id = 0;
    bool m_finished = false;
    std::unique_ptr<TDocument> m_document;
};

} // namespace blw
