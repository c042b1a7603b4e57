#pragma once
// Shared internals of the Firebird access layer (not for use outside
// src/data/fb).

#include "data/fb/fb.h"
#include "data/fb/fbfileguard.h"

#include <firebird/Interface.h>

#include <QByteArray>
#include <QList>
#include <vector>

namespace fb::detail {

using Status = Firebird::CheckStatusWrapper;

Firebird::IMaster* master();
Firebird::IUtil* util();

// A cleared status object of this thread, for one call into the client.
Status* status();
// Throws EFbClientError when the status holds an error.
inline void check(Status* st);
[[noreturn]] void raise(Status* st);
// The error a status holds, to throw after cleaning up.
EFbClientError errorOf(Status* st);
// Throws EFbClientError built from a status vector.
[[noreturn]] void raiseVector(const ISC_STATUS* vector);

inline void check(Status* st)
{
    if (st->getState() & Firebird::IStatus::STATE_ERRORS)
        raise(st);
}

// Windows-1252 decoding straight from client buffers.
QString decode(const char* bytes, int length);

// Raises a client error of our own making (not from the library), e.g. a
// statement used without a connection.
[[noreturn]] void raiseUsage(const QString& message);

} // namespace fb::detail

namespace fb {

class EventWatch;
class EventWorker;

struct Database::Impl {
    QString name;
    ConnectParams params;
    Firebird::IAttachment* att = nullptr;
    detail::EmbeddedFileGuard fileGuard; // held while attached to an embedded file
    Transaction* defaultTransaction = nullptr;
    QList<Transaction*> transactions;
    QList<Statement*> statements;
    QList<EventWatch*> watches; // cancelled before the attachment ends
    QList<EventWorker*> workers; // ended before the attachment ends
};

struct Transaction::Impl {
    Database* db = nullptr;
    QStringList params;
    std::vector<unsigned char> tpb; // params as the client takes them, built at the first start after setParams
    Firebird::ITransaction* tra = nullptr;
};

// One positional parameter of the message sent with a statement. Its type
// in the message follows the value set (the server converts to the declared
// type and reports what does not fit), so the message layout changes only
// when a parameter gets a value of another kind.
struct ParamSlot {
    unsigned describedType = 0; // as the server describes it (nullable bit cleared)
    unsigned describedCharset = 0;
    unsigned type = 0; // type in our message
    unsigned length = 0;
    int scale = 0;
    unsigned subType = 0;
    unsigned charset = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
    bool blobPending = false; // blobData is written into a new blob at execute
    QByteArray blobData;
};

struct Column {
    unsigned type = 0;
    int subType = 0;
    unsigned length = 0;
    int scale = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
    QString name;
};

struct Statement::Impl {
    Database* db = nullptr;
    Transaction* tr = nullptr;
    QString sql;
    bool raw = false;
    ParsedSql parsed; // names and positions (raw: one unnamed per "?")
    QVector<QVector<int>> positionsOfName;

    Firebird::IStatement* stmt = nullptr;
    unsigned stmtType = 0;
    Firebird::IResultSet* rs = nullptr;
    bool eof = true;
    bool hasRow = false;

    std::vector<ParamSlot> params;
    Firebird::IMessageMetadata* inMeta = nullptr;
    bool inMetaDirty = false;
    std::vector<unsigned char> inBuf;

    Firebird::IMessageMetadata* outMeta = nullptr;
    std::vector<Column> columns;
    std::vector<unsigned char> outBuf;
};

} // namespace fb
