// Statements: prepare, parameters, execute, fetch, column values, text blobs.

#include <memory>
#include "data/fb/fbinternal.h"

#include "support/win1252.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace fb::detail;

namespace fb {

namespace {

// Longest text, in bytes after Windows-1252 encoding, that writeText accepts for a parameter sent
// as VARCHAR; writeText also caps its growth of a slot's length here.
constexpr unsigned kMaxVarchar = 32765;
// Largest piece execute hands to putSegment when writing a text into a new blob; longer texts are
// written in several segments.
constexpr unsigned kBlobSegment = 32768;

// Message types carry a nullable flag in their lowest bit; clearing it gives the plain type that
// the switch statements and comparisons below expect.
unsigned baseType(unsigned t)
{
    return t & ~1u;
}

bool isTextType(unsigned t)
{
    return t == SQL_TEXT || t == SQL_VARYING;
}

[[noreturn]] void convertError(const QString& what)
{
    throw nvx::EConvertError(what);
}

// memcpy rather than a cast, because offsets from the metadata need not suit the alignment of T.
template <typename T>
T readAt(const std::vector<unsigned char>& buf, unsigned offset)
{
    T v;
    std::memcpy(&v, buf.data() + offset, sizeof(T));
    return v;
}

template <typename T>
void writeAt(std::vector<unsigned char>& buf, unsigned offset, T v)
{
    std::memcpy(buf.data() + offset, &v, sizeof(T));
}

// Size of one value of a message field in the buffer.
unsigned dataSize(unsigned type, unsigned length)
{
    return type == SQL_VARYING ? length + 2 : length;
}

// Powers of ten for applying scales; n of zero or less gives 1, and 3 gives 1000.
std::int64_t pow10i(int n)
{
    std::int64_t r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

// The engine gives fractions of a second in tenths of a millisecond; dividing by 10 gives QTime's
// milliseconds, so 12345 becomes 1234 ms.
QDateTime decodeTimestamp(ISC_DATE date, ISC_TIME time)
{
    unsigned y = 0, m = 0, d = 0, h = 0, mi = 0, s = 0, frac = 0;
    util()->decodeDate(date, &y, &m, &d);
    util()->decodeTime(time, &h, &mi, &s, &frac);
    return QDateTime(
        QDate(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)),
        QTime(static_cast<int>(h), static_cast<int>(mi), static_cast<int>(s), static_cast<int>(frac / 10)));
}

// Zero is what unprepare leaves in stmtType, so a statement that is not prepared reports Unknown.
StatementType mapType(unsigned t)
{
    switch (t) {
    case isc_info_sql_stmt_select:
        return StatementType::Select;
    case isc_info_sql_stmt_insert:
        return StatementType::Insert;
    case isc_info_sql_stmt_update:
        return StatementType::Update;
    case isc_info_sql_stmt_delete:
        return StatementType::Delete;
    case isc_info_sql_stmt_ddl:
        return StatementType::DDL;
    case isc_info_sql_stmt_exec_procedure:
        return StatementType::ExecProcedure;
    case isc_info_sql_stmt_select_for_upd:
        return StatementType::SelectForUpdate;
    case isc_info_sql_stmt_set_generator:
        return StatementType::SetGenerator;
    case 0:
        return StatementType::Unknown;
    default:
        return StatementType::Other;
    }
}

} // namespace

// setDatabase registers the statement in the database's list; d->db starts null, so its early
// return fires only for a null db.
Statement::Statement(Database* db, Transaction* tr) : d(std::make_unique<Impl>())
{
    setDatabase(db);
    d->tr = tr;
}

// Server handles are freed before the statement leaves the database's list.
Statement::~Statement()
{
    unprepare();
    if (d->db)
        d->db->d->statements.removeAll(this);
}

Database* Statement::database() const
{
    return d->db;
}

// A prepared statement and its metadata belong to the old attachment, so they are dropped before
// the switch, and the next prepare runs against the new database.
void Statement::setDatabase(Database* db)
{
    if (db == d->db)
        return;
    unprepare();
    if (d->db)
        d->db->d->statements.removeAll(this);
    d->db = db;
    if (db)
        db->d->statements.append(this);
}

// Without its own transaction the statement follows the database's current default one, read again
// on each call.
Transaction* Statement::transaction() const
{
    if (d->tr)
        return d->tr;
    return d->db ? d->db->defaultTransaction() : nullptr;
}

// Only the open cursor belongs to the old transaction; the prepared statement is kept.
void Statement::setTransaction(Transaction* tr)
{
    if (tr == d->tr)
        return;
    close();
    d->tr = tr;
}

// Otherwise the prepared statement is dropped and the new text is only stored; prepare, paramIndex
// or execute prepare it when first needed.
void Statement::setSql(const QString& sql, bool raw)
{
    if (d->stmt && raw == d->raw && sql == d->sql) {
        // The same text again (a record saved once more): keep the prepared
        // statement, start with every parameter NULL as after a prepare.
        close();
        // The message layout stays as earlier set calls retyped it, so only the values are reset:
        // every slot becomes NULL and no pending blob text is written at the next execute.
        for (ParamSlot& p : d->params) {
            p.blobPending = false;
            p.blobData.clear();
            writeAt<short>(d->inBuf, p.nullOffset, -1);
        }
        return;
    }
    unprepare();
    d->sql = sql;
    d->raw = raw;
}

QString Statement::sql() const
{
    return d->sql;
}
bool Statement::isRaw() const
{
    return d->raw;
}
bool Statement::isPrepared() const
{
    return d->stmt != nullptr;
}
StatementType Statement::type() const
{
    return mapType(d->stmtType);
}

void Statement::prepare(const QString& sql, bool raw)
{
    setSql(sql, raw);
    prepare();
}

namespace {

struct ReleaseHandle {
    void operator()(Firebird::IMessageMetadata* m) const
    {
        if (m)
            m->release();
    }
};

// Builds the metadata of our input message from the slotList' types and
// returns it; offsets are written back into the slotList.
Firebird::IMessageMetadata* buildInputMeta(Firebird::IMessageMetadata* base, std::vector<ParamSlot>& slotList)
{
    Status* st = status();
    Firebird::IMetadataBuilder* b = base->getBuilder(st);
    check(st);
    for (unsigned i = 0; i < slotList.size(); ++i) {
        const ParamSlot& p = slotList[i];
        b->setType(st, i, p.type | 1u);
        b->setSubType(st, i, static_cast<int>(p.subType));
        b->setLength(st, i, p.length);
        b->setScale(st, i, p.scale);
        b->setCharSet(st, i, p.charset);
    }
    Firebird::IMessageMetadata* meta = nullptr;
    if (!(st->getState() & Firebird::IStatus::STATE_ERRORS))
        meta = b->getMetadata(st);
    b->release();
    check(st);
    for (unsigned i = 0; i < slotList.size(); ++i) {
        slotList[i].offset = meta->getOffset(st, i);
        slotList[i].nullOffset = meta->getNullOffset(st, i);
    }
    if (st->getState() & Firebird::IStatus::STATE_ERRORS)
        meta->release();
    check(st);
    return meta;
}

} // namespace

// A second call on a prepared statement does nothing; setSql or unprepare must come first for new
// text.
void Statement::prepare()
{
    if (d->stmt)
        return;
    if (!d->db || !d->db->isConnected())
        raiseUsage(QStringLiteral("Die Datenbank ist nicht verbunden."));
    Transaction* tr = transaction();
    if (!tr || !tr->inTransaction())
        raiseUsage(QStringLiteral("Die Transaktion ist nicht aktiv."));

    ParsedSql parsed;
    // Raw text goes to the server unchanged; otherwise named parameters are rewritten by
    // RewriteNamedParams, which also records which name stands at each position.
    if (d->raw)
        parsed.sql = d->sql;
    else
        parsed = RewriteNamedParams(d->sql);
    const QByteArray text = nvx::ToWin1252(parsed.sql);

    Status* st = status();
    // Preparing needs an active transaction; the statement text is sent in Windows-1252 and in the
    // database's dialect.
    Firebird::IStatement* stmt = d->db->handle()->prepare(st, tr->handle(), static_cast<unsigned>(text.size()),
                                                          text.constData(), static_cast<unsigned>(d->db->dialect()),
                                                          Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    check(st);
    d->stmt = stmt;
    // Any failure below leaves half-built state (handle, metadata, buffers); the catch unprepares
    // it all before rethrowing.
    try {
        d->stmtType = stmt->getType(st);
        check(st);

        // Input: start from the described parameters; texts travel as
        // VARCHAR of at least the declared length.
        // Released on every path, also when describing fails half-way.
        std::unique_ptr<Firebird::IMessageMetadata, ReleaseHandle> described(stmt->getInputMetadata(st));
        check(st);
        const unsigned inCount = described->getCount(st);
        d->params.assign(inCount, ParamSlot{});
        // The getters record failures in st, which is checked once after the loop.
        for (unsigned i = 0; i < inCount; ++i) {
            ParamSlot& p = d->params[i];
            p.describedType = baseType(described->getType(st, i));
            p.describedCharset = described->getCharSet(st, i);
            p.type = p.describedType;
            p.length = described->getLength(st, i);
            p.scale = described->getScale(st, i);
            p.subType = static_cast<unsigned>(described->getSubType(st, i));
            p.charset = p.describedCharset;
            // Text parameters go as VARYING, so a value shorter than the declared CHAR length is
            // sent with its own length.
            if (p.type == SQL_TEXT)
                p.type = SQL_VARYING;
        }
        check(st);
        // buildInputMeta marks every field nullable, so each slot has a null indicator.
        d->inMeta = buildInputMeta(described.get(), d->params);
        described.reset();
        d->inBuf.assign(d->inMeta->getMessageLength(st), 0);
        check(st);
        // Every parameter starts NULL until a set call writes a value and clears the indicator.
        for (const ParamSlot& p : d->params)
            writeAt<short>(d->inBuf, p.nullOffset, -1);

        // Parameter names: the parsed names map to positions; raw text and
        // any position the parser did not see get unnamed entries.
        if (parsed.positions.size() != static_cast<qsizetype>(inCount)) {
            parsed.names.clear();
            parsed.positions.clear();
            // Each message position then gets its own unnamed entry, so index i means position i.
            for (unsigned i = 0; i < inCount; ++i) {
                parsed.positions.append(static_cast<int>(i));
                parsed.names.append(QString());
            }
        }
        d->parsed = std::move(parsed);
        // Built so that each name index lists its message positions: names [a, b] with positions
        // [0, 1, 0] give [[0, 2], [1]], and one set call fills both places of a.
        d->positionsOfName = QVector<QVector<int>>(d->parsed.names.size());
        for (int pos = 0; pos < d->parsed.positions.size(); ++pos)
            d->positionsOfName[d->parsed.positions[pos]].append(pos);

        // Output
        d->outMeta = stmt->getOutputMetadata(st);
        check(st);
        const unsigned outCount = d->outMeta->getCount(st);
        d->columns.assign(outCount, Column{});
        for (unsigned i = 0; i < outCount; ++i) {
            Column& c = d->columns[i];
            c.type = baseType(d->outMeta->getType(st, i));
            c.subType = d->outMeta->getSubType(st, i);
            c.length = d->outMeta->getLength(st, i);
            c.scale = d->outMeta->getScale(st, i);
            c.offset = d->outMeta->getOffset(st, i);
            c.nullOffset = d->outMeta->getNullOffset(st, i);
            const char* alias = d->outMeta->getAlias(st, i);
            // Columns without an alias take their field name; a null name becomes an empty string.
            if (!alias || !*alias)
                alias = d->outMeta->getField(st, i);
            c.name = QString::fromLatin1(alias ? alias : "");
        }
        d->outBuf.assign(d->outMeta->getMessageLength(st), 0);
        check(st);
    } catch (...) {
        unprepare();
        throw;
    }
}

// Each step skips what is already gone, so calling this on a never-prepared statement only resets
// state.
void Statement::unprepare() noexcept
{
    close();
    Status* st = status();
    if (d->stmt) {
        // When free reports an error, release drops the interface instead.
        d->stmt->free(st);
        if (st->getState() & Firebird::IStatus::STATE_ERRORS)
            d->stmt->release();
        d->stmt = nullptr;
    }
    if (d->inMeta) {
        d->inMeta->release();
        d->inMeta = nullptr;
    }
    if (d->outMeta) {
        d->outMeta->release();
        d->outMeta = nullptr;
    }
    // With everything cleared, isPrepared is false, paramCount is zero and type reports Unknown.
    d->stmtType = 0;
    d->params.clear();
    d->columns.clear();
    d->inBuf.clear();
    d->outBuf.clear();
    d->parsed = ParsedSql{};
    d->positionsOfName.clear();
}

// ---------------------------------------------------------------------------
// Parameters

int Statement::paramCount() const
{
    return static_cast<int>(d->parsed.names.size());
}
QStringList Statement::paramNames() const
{
    return d->parsed.names;
}

// The statement is prepared on demand, because names are known only after parsing.
int Statement::paramIndex(const QString& name) const
{
    if (!d->stmt)
        const_cast<Statement*>(this)->prepare();
    // Names are nearly always written as in the statement: that plain
    // comparison first, for a record saved in a loop.
    const QStringList& names = d->parsed.names;
    for (int i = 0; i < names.size(); ++i) {
        if (names[i] == name)
            return i;
    }
    // Only when no name matches exactly are names compared ignoring case; the first match in
    // either pass wins.
    for (int i = 0; i < names.size(); ++i) {
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    raiseUsage(QStringLiteral("Der Parameter \"%1\" ist unbekannt.").arg(name));
}

namespace {

// Changes one slot's message type and rebuilds the layout, keeping the
// values already set in the other slotList.
void retype(Statement::Impl& d, int pos, unsigned type, unsigned length, int scale, unsigned subType, unsigned charset)
{
    // Works on a copy, so a failure while building the new metadata leaves the slots, buffer and
    // metadata unchanged.
    std::vector<ParamSlot> slotList = d.params;
    ParamSlot& p = slotList[pos];
    p.type = type;
    p.length = length;
    p.scale = scale;
    p.subType = subType;
    p.charset = charset;
    // The current metadata serves as the base of the builder; the old one is released only after
    // the new one is built.
    Firebird::IMessageMetadata* meta = buildInputMeta(d.inMeta, slotList);
    Status* st = status();
    std::vector<unsigned char> buf(meta->getMessageLength(st), 0);
    for (size_t i = 0; i < slotList.size(); ++i) {
        const ParamSlot& o = d.params[i];
        const ParamSlot& n = slotList[i];
        // The retyped slot starts NULL in the new buffer; the caller writes its value and clears
        // the indicator.
        if (static_cast<int>(i) == pos) {
            writeAt<short>(buf, n.nullOffset, -1);
            continue;
        }
        // Other slots keep their type and length, so their bytes and indicators move from old
        // offsets to new ones unchanged.
        std::memcpy(buf.data() + n.offset, d.inBuf.data() + o.offset, dataSize(o.type, o.length));
        std::memcpy(buf.data() + n.nullOffset, d.inBuf.data() + o.nullOffset, sizeof(short));
    }
    d.inMeta->release();
    d.inMeta = meta;
    d.params = std::move(slotList);
    d.inBuf = std::move(buf);
}

// index counts names as in paramNames; an index outside them raises a usage error.
const QVector<int>& positions(Statement::Impl& d, int index)
{
    if (index < 0 || index >= d.positionsOfName.size())
        raiseUsage(QStringLiteral("Der Parameter Nr. %1 ist unbekannt.").arg(index));
    return d.positionsOfName[index];
}

void setNotNull(Statement::Impl& d, const ParamSlot& p)
{
    writeAt<short>(d.inBuf, p.nullOffset, 0);
}

void writeInt64(Statement::Impl& d, int pos, std::int64_t v)
{
    ParamSlot* p = &d.params[pos];
    p->blobPending = false;
    // A SHORT or LONG slot without scale keeps its type while the value fits, so an int set on an
    // INTEGER column needs no relayout; 40000 on a SMALLINT slot, or any value on a scaled slot,
    // falls to INT64.
    if (p->scale == 0 && (p->type == SQL_LONG || p->type == SQL_SHORT)
        && v >= (p->type == SQL_LONG ? std::numeric_limits<std::int32_t>::min()
                                     : std::numeric_limits<std::int16_t>::min())
        && v <= (p->type == SQL_LONG ? std::numeric_limits<std::int32_t>::max()
                                     : std::numeric_limits<std::int16_t>::max())) {
        if (p->type == SQL_LONG)
            writeAt<std::int32_t>(d.inBuf, p->offset, static_cast<std::int32_t>(v));
        else
            writeAt<std::int16_t>(d.inBuf, p->offset, static_cast<std::int16_t>(v));
    } else {
        // The server converts the INT64 to the declared type and reports a value that does not
        // fit.
        if (!(p->type == SQL_INT64 && p->scale == 0)) {
            retype(d, pos, SQL_INT64, 8, 0, 0, 0);
            // retype replaces the params vector, so the pointer is taken again.
            p = &d.params[pos];
        }
        writeAt<std::int64_t>(d.inBuf, p->offset, v);
    }
    setNotNull(d, *p);
}

void writeDouble(Statement::Impl& d, int pos, double v)
{
    ParamSlot* p = &d.params[pos];
    p->blobPending = false;
    // A FLOAT slot takes the value narrowed to float; every other type is switched to DOUBLE.
    if (p->type == SQL_FLOAT) {
        writeAt<float>(d.inBuf, p->offset, static_cast<float>(v));
    } else {
        if (p->type != SQL_DOUBLE) {
            retype(d, pos, SQL_DOUBLE, 8, 0, 0, 0);
            p = &d.params[pos];
        }
        writeAt<double>(d.inBuf, p->offset, v);
    }
    setNotNull(d, *p);
}

void writeText(Statement::Impl& d, int pos, const QByteArray& bytes)
{
    ParamSlot* p = &d.params[pos];
    // A blob slot keeps the bytes and creates the blob only at execute, inside that call's
    // transaction.
    if (p->type == SQL_BLOB) {
        p->blobData = bytes;
        p->blobPending = true;
        setNotNull(d, *p); // the blob id is filled in at execute
        return;
    }
    const unsigned n = static_cast<unsigned>(bytes.size());
    if (n > kMaxVarchar)
        convertError(QStringLiteral("Der Text ist mit %1 Zeichen zu lang für einen Parameter (höchstens %2).")
                         .arg(n)
                         .arg(kMaxVarchar));
    if (p->type != SQL_VARYING || p->length < n) {
        // Grow generously so that a loop with longer texts relayouts rarely.
        unsigned len = std::max(n, p->type == SQL_VARYING ? std::min(kMaxVarchar, p->length * 2) : 0u);
        len = std::max(len, 1u);
        // A parameter declared as text keeps its declared character set; any other gets 0.
        const unsigned cs = isTextType(p->describedType) ? p->describedCharset : 0u;
        retype(d, pos, SQL_VARYING, len, 0, 0, cs);
        p = &d.params[pos];
    }
    // VARCHAR layout: two-byte length, then the bytes.
    writeAt<std::uint16_t>(d.inBuf, p->offset, static_cast<std::uint16_t>(n));
    if (n)
        std::memcpy(d.inBuf.data() + p->offset + 2, bytes.constData(), n);
    setNotNull(d, *p);
}

void writeTimestamp(Statement::Impl& d, int pos, ISC_TIMESTAMP ts)
{
    ParamSlot* p = &d.params[pos];
    p->blobPending = false;
    // Any other slot type, DATE for instance, is sent as TIMESTAMP and converted by the server.
    if (p->type != SQL_TIMESTAMP) {
        retype(d, pos, SQL_TIMESTAMP, sizeof(ISC_TIMESTAMP), 0, 0, 0);
        p = &d.params[pos];
    }
    writeAt<ISC_TIMESTAMP>(d.inBuf, p->offset, ts);
    setNotNull(d, *p);
}

// Takes the date and time as they read, without time zone conversion; milliseconds times 10 give
// the engine's tenths of a millisecond.
ISC_TIMESTAMP encodeTimestamp(const QDateTime& v)
{
    const QDate date = v.date();
    const QTime time = v.time();
    ISC_TIMESTAMP ts;
    ts.timestamp_date = util()->encodeDate(static_cast<unsigned>(date.year()), static_cast<unsigned>(date.month()),
                                           static_cast<unsigned>(date.day()));
    ts.timestamp_time = util()->encodeTime(static_cast<unsigned>(time.hour()), static_cast<unsigned>(time.minute()),
                                           static_cast<unsigned>(time.second()),
                                           static_cast<unsigned>(time.msec() * 10));
    return ts;
}

// The engine counts days from 17 November 1858, the program from 30
// December 1899; a negative day number keeps the time as a positive fraction.
constexpr int kDayOffset = 15018;
constexpr double kTicksPerDay = 864000000.0; // 1/10000 s

// A value of -1.25 gives days -1 and 21600000 ms (0.25 of a day), so date 15017 and time
// 216000000: 06:00 on the day before day zero.
ISC_TIMESTAMP encodeTDateTime(double value)
{
    double days = std::trunc(value);
    long long ms = std::llround(std::fabs(value - days) * 86400000.0);
    // A fraction that rounds to a whole day moves to the next day away from zero, so the time
    // stays below 24 hours.
    if (ms >= 86400000LL) {
        ms -= 86400000LL;
        days += value < 0 ? -1 : 1;
    }
    ISC_TIMESTAMP ts;
    ts.timestamp_date = static_cast<ISC_DATE>(static_cast<long long>(days) + kDayOffset);
    ts.timestamp_time = static_cast<ISC_TIME>(ms * 10);
    return ts;
}

// Inverse of encodeTDateTime: date 15017 with time 216000000 gives days -1, fraction 0.25, so
// -1.25; for negative days the fraction is subtracted.
double decodeTDateTime(ISC_DATE date, ISC_TIME time)
{
    const double days = static_cast<double>(date - kDayOffset);
    const double frac = static_cast<double>(time) / kTicksPerDay;
    return days >= 0 ? days + frac : days - frac;
}

} // namespace

// Goes through setInt64, so both share writeInt64's check of whether the value fits the slot.
void Statement::setInt(int index, int value)
{
    setInt64(index, value);
}
void Statement::setInt(const QString& name, int value)
{
    setInt64(paramIndex(name), value);
}

void Statement::setInt64(int index, std::int64_t value)
{
    for (int pos : positions(*d, index))
        writeInt64(*d, pos, value);
}
void Statement::setInt64(const QString& name, std::int64_t value)
{
    setInt64(paramIndex(name), value);
}

void Statement::setDouble(int index, double value)
{
    for (int pos : positions(*d, index))
        writeDouble(*d, pos, value);
}
void Statement::setDouble(const QString& name, double value)
{
    setDouble(paramIndex(name), value);
}

// Encoded once, then written at every position of the name; each position decides between VARCHAR
// and blob by its own slot type.
void Statement::setString(int index, const QString& value)
{
    const QVector<int>& pos = positions(*d, index);
    const QByteArray bytes = nvx::ToWin1252(value);
    for (int p : pos)
        writeText(*d, p, bytes);
}
void Statement::setString(const QString& name, const QString& value)
{
    setString(paramIndex(name), value);
}

// Same path as setString: a blob slot gets a pending blob, any other slot a VARCHAR.
void Statement::setBlobText(int index, const QString& value)
{
    setString(index, value);
}
void Statement::setBlobText(const QString& name, const QString& value)
{
    setString(paramIndex(name), value);
}

void Statement::setDateTime(int index, const QDateTime& value)
{
    // An invalid QDateTime is sent as NULL.
    if (!value.isValid()) {
        setNull(index);
        return;
    }
    const ISC_TIMESTAMP ts = encodeTimestamp(value);
    for (int pos : positions(*d, index))
        writeTimestamp(*d, pos, ts);
}
void Statement::setDateTime(const QString& name, const QDateTime& value)
{
    setDateTime(paramIndex(name), value);
}

// Every double is encoded; there is no NULL case here.
void Statement::setTDateTime(int index, double value)
{
    const ISC_TIMESTAMP ts = encodeTDateTime(value);
    for (int pos : positions(*d, index))
        writeTimestamp(*d, pos, ts);
}
void Statement::setTDateTime(const QString& name, double value)
{
    setTDateTime(paramIndex(name), value);
}

// Clears any pending blob text so execute creates no blob for this slot; the slot keeps its type.
void Statement::setNull(int index)
{
    for (int pos : positions(*d, index)) {
        ParamSlot& p = d->params[pos];
        p.blobPending = false;
        p.blobData.clear();
        writeAt<short>(d->inBuf, p.nullOffset, -1);
    }
}
void Statement::setNull(const QString& name)
{
    setNull(paramIndex(name));
}

// ---------------------------------------------------------------------------
// Execution

void Statement::execute()
{
    // Prepares on demand; values set before execute need the prepared layout, so they require
    // prepare or paramIndex first.
    prepare();
    Transaction* tr = transaction();
    if (!tr || !tr->inTransaction())
        raiseUsage(QStringLiteral("Die Transaktion ist nicht aktiv."));
    // A cursor from an earlier execute is closed before the new run.
    close();
    Firebird::IAttachment* att = d->db->handle();
    Firebird::ITransaction* tra = tr->handle();

    // Texts for blob parameters become new blobs of this transaction.
    for (ParamSlot& p : d->params) {
        // blobPending stays set after execute, so each execute writes the text again into a new
        // blob.
        if (!p.blobPending)
            continue;
        static const unsigned char bpb[] = {isc_bpb_version1, isc_bpb_source_type, 1, 1, isc_bpb_target_type, 1, 1};
        ISC_QUAD id{};
        Status* st = status();
        Firebird::IBlob* blob = att->createBlob(st, tra, &id, sizeof bpb, bpb);
        check(st);
        const char* data = p.blobData.constData();
        const qsizetype total = p.blobData.size();
        // Stops at the first failing segment; the error is handled below.
        for (qsizetype done = 0; done < total && !(st->getState() & Firebird::IStatus::STATE_ERRORS);) {
            const unsigned n = static_cast<unsigned>(std::min<qsizetype>(kBlobSegment, total - done));
            blob->putSegment(st, n, data + done);
            done += n;
        }
        if (st->getState() & Firebird::IStatus::STATE_ERRORS) {
            // The error is taken before status() is called again, since that call hands out this
            // thread's status object cleared.
            const EFbClientError error = errorOf(st);
            Status* st2 = status();
            blob->cancel(st2);
            if (st2->getState() & Firebird::IStatus::STATE_ERRORS)
                blob->release();
            throw error;
        }
        blob->close(st);
        if (st->getState() & Firebird::IStatus::STATE_ERRORS) {
            blob->release();
            raise(st);
        }
        // The new blob's id takes the place of the value in the slot.
        writeAt<ISC_QUAD>(d->inBuf, p.offset, id);
    }

    // Without parameters no input message is sent.
    Firebird::IMessageMetadata* inMeta = d->params.empty() ? nullptr : d->inMeta;
    unsigned char* inBuf = d->params.empty() ? nullptr : d->inBuf.data();
    Status* st = status();
    if (d->stmtType == isc_info_sql_stmt_select || d->stmtType == isc_info_sql_stmt_select_for_upd) {
        Firebird::IResultSet* rs = d->stmt->openCursor(st, tra, inMeta, inBuf, d->outMeta, 0);
        check(st);
        d->rs = rs;
        d->eof = false;
        // The first row is fetched at once, so hasRow and eof tell right after execute whether the
        // result is empty.
        next();
    } else if (!d->columns.empty()) {
        d->stmt->execute(st, tra, inMeta, inBuf, d->outMeta, d->outBuf.data());
        check(st);
        d->eof = false;
        d->hasRow = true;
    } else {
        d->stmt->execute(st, tra, inMeta, inBuf, nullptr, nullptr);
        check(st);
        d->eof = true;
        d->hasRow = false;
    }
}

bool Statement::next()
{
    // Without a cursor (a singleton row or no result) there is nothing to fetch.
    if (!d->rs) {
        d->eof = true;
        d->hasRow = false;
        return false;
    }
    Status* st = status();
    const int rc = d->rs->fetchNext(st, d->outBuf.data());
    check(st);
    // Anything but RESULT_OK, such as no more data, ends the rows; the cursor stays open until
    // close.
    d->hasRow = rc == Firebird::IStatus::RESULT_OK;
    d->eof = !d->hasRow;
    return d->hasRow;
}

bool Statement::eof() const
{
    return d->eof;
}
// True while a cursor exists, even after its last row, or while a singleton row is held.
bool Statement::isOpen() const
{
    return d->rs != nullptr || d->hasRow;
}

// noexcept, so it can run in destructors and unprepare; when close fails the cursor is released
// instead.
void Statement::close() noexcept
{
    if (d->rs) {
        Status* st = status();
        d->rs->close(st);
        if (st->getState() & Firebird::IStatus::STATE_ERRORS)
            d->rs->release();
        d->rs = nullptr;
    }
    d->eof = true;
    // The values of the last row stay in outBuf, but with hasRow false every column read raises a
    // usage error.
    d->hasRow = false;
}

std::uint64_t Statement::rowsAffected() const
{
    // A statement that is not prepared reports zero rows.
    if (!d->stmt)
        return 0;
    Status* st = status();
    const ISC_UINT64 n = d->stmt->getAffectedRecords(st);
    check(st);
    return n;
}

// ---------------------------------------------------------------------------
// Columns

int Statement::fieldCount() const
{
    return static_cast<int>(d->columns.size());
}

QString Statement::fieldName(int index) const
{
    if (index < 0 || index >= fieldCount())
        raiseUsage(QStringLiteral("Die Spalte Nr. %1 ist unbekannt.").arg(index));
    return d->columns[index].name;
}

// Compared ignoring case only; with duplicate names the first column wins.
int Statement::fieldIndex(const QString& name) const
{
    for (size_t i = 0; i < d->columns.size(); ++i) {
        if (d->columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    raiseUsage(QStringLiteral("Die Spalte \"%1\" ist unbekannt.").arg(name));
}

namespace {

// Every column reader goes through here: the index must be valid and a current row must exist.
const Column& columnOf(const Statement::Impl& d, int index)
{
    if (index < 0 || index >= static_cast<int>(d.columns.size()))
        raiseUsage(QStringLiteral("Die Spalte Nr. %1 ist unbekannt.").arg(index));
    if (!d.hasRow)
        raiseUsage(QStringLiteral("Es gibt keinen aktuellen Datensatz."));
    return d.columns[index];
}

bool nullAt(const Statement::Impl& d, const Column& c)
{
    // A non-zero indicator means NULL.
    return readAt<short>(d.outBuf, c.nullOffset) != 0;
}

QByteArray readBlob(const Statement::Impl& d, ISC_QUAD id)
{
    Status* st = status();
    // Same choice of transaction as transaction(): the statement's own one, else the database's
    // default.
    Transaction* tr = d.tr ? d.tr : d.db->defaultTransaction();
    if (!tr || !tr->inTransaction())
        raiseUsage(QStringLiteral("Die Transaktion ist nicht aktiv."));
    Firebird::IBlob* blob = d.db->handle()->openBlob(st, tr->handle(), &id, 0, nullptr);
    check(st);
    QByteArray data;
    std::vector<char> seg(65535);
    for (;;) {
        unsigned got = 0;
        const int rc = blob->getSegment(st, static_cast<unsigned>(seg.size()), seg.data(), &got);
        // RESULT_SEGMENT means the segment was larger than the buffer and only part came; the loop
        // goes on for the rest.
        if (rc == Firebird::IStatus::RESULT_OK || rc == Firebird::IStatus::RESULT_SEGMENT) {
            data.append(seg.data(), got);
            continue;
        }
        break;
    }
    // Any other result ends the loop; only an error raises, after releasing the blob.
    if (st->getState() & Firebird::IStatus::STATE_ERRORS) {
        blob->release();
        raise(st);
    }
    blob->close(st);
    if (st->getState() & Firebird::IStatus::STATE_ERRORS) {
        blob->release();
        raise(st);
    }
    return data;
}

// Exact integer value of a numeric column with its scale applied (scale <
// 0 divides, rounding half away from zero).
std::int64_t integerOf(const Statement::Impl& d, const Column& c)
{
    std::int64_t raw = 0;
    switch (c.type) {
    case SQL_SHORT:
        raw = readAt<std::int16_t>(d.outBuf, c.offset);
        break;
    case SQL_LONG:
        raw = readAt<std::int32_t>(d.outBuf, c.offset);
        break;
    case SQL_INT64:
        raw = readAt<std::int64_t>(d.outBuf, c.offset);
        break;
    // Booleans read as 0 or 1; floats and doubles round half away from zero.
    case SQL_BOOLEAN:
        return readAt<unsigned char>(d.outBuf, c.offset) ? 1 : 0;
    case SQL_FLOAT:
        return std::llround(readAt<float>(d.outBuf, c.offset));
    case SQL_DOUBLE:
        return std::llround(readAt<double>(d.outBuf, c.offset));
    default: {
        QString text;
        // Text columns must hold a whole number, surrounding spaces allowed; other types raise a
        // conversion error.
        if (c.type == SQL_VARYING)
            text = decode(reinterpret_cast<const char*>(d.outBuf.data() + c.offset + 2),
                          readAt<std::uint16_t>(d.outBuf, c.offset));
        else if (c.type == SQL_TEXT)
            text = decode(reinterpret_cast<const char*>(d.outBuf.data() + c.offset), static_cast<int>(c.length));
        else
            convertError(QStringLiteral("Die Spalte \"%1\" enthält keine Zahl.").arg(c.name));
        bool ok = false;
        const qlonglong v = text.trimmed().toLongLong(&ok);
        if (!ok)
            convertError(QStringLiteral("\"%1\" ist kein gültiger ganzzahliger Wert.").arg(text.trimmed()));
        return v;
    }
    }
    // Scale 2 on raw 5 gives 500.
    if (c.scale >= 0)
        return raw * pow10i(c.scale);
    const std::int64_t div = pow10i(-c.scale);
    const std::int64_t q = raw / div;
    const std::int64_t r = raw % div;
    // Scale -2 on raw 12350 gives q 123, r 50, and since 100 >= 100 the result is 124; raw -12345
    // gives q -123, r -45, 90 < 100, so -123.
    if (2 * (r < 0 ? -r : r) >= div)
        return q + (raw < 0 ? -1 : 1);
    return q;
}

} // namespace

bool Statement::isNull(int index) const
{
    return nullAt(*d, columnOf(*d, index));
}
bool Statement::isNull(const QString& name) const
{
    return isNull(fieldIndex(name));
}

int Statement::asInt(int index) const
{
    const Column& c = columnOf(*d, index);
    // NULL reads as 0 here, in asInt64, asDouble and asTDateTime; isNull tells it apart.
    if (nullAt(*d, c))
        return 0;
    // An unscaled INTEGER column is read directly; every other type goes through integerOf and a
    // 32-bit range check.
    if (c.type == SQL_LONG && c.scale == 0)
        return readAt<std::int32_t>(d->outBuf, c.offset);
    const std::int64_t v = integerOf(*d, c);
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        convertError(
            QStringLiteral("Der Wert %1 der Spalte \"%2\" ist für eine 32-Bit-Zahl zu groß.").arg(v).arg(c.name));
    return static_cast<int>(v);
}
int Statement::asInt(const QString& name) const
{
    return asInt(fieldIndex(name));
}

std::int64_t Statement::asInt64(int index) const
{
    const Column& c = columnOf(*d, index);
    if (nullAt(*d, c))
        return 0;
    return integerOf(*d, c);
}
std::int64_t Statement::asInt64(const QString& name) const
{
    return asInt64(fieldIndex(name));
}

double Statement::asDouble(int index) const
{
    const Column& c = columnOf(*d, index);
    if (nullAt(*d, c))
        return 0;
    switch (c.type) {
    case SQL_FLOAT:
        return readAt<float>(d->outBuf, c.offset);
    case SQL_DOUBLE:
        return readAt<double>(d->outBuf, c.offset);
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        std::int64_t raw = c.type == SQL_SHORT ? readAt<std::int16_t>(d->outBuf, c.offset)
            : c.type == SQL_LONG               ? readAt<std::int32_t>(d->outBuf, c.offset)
                                               : readAt<std::int64_t>(d->outBuf, c.offset);
        // Scaled integers are multiplied by a power of ten, so raw 12345 with scale -2 gives about
        // 123.45.
        return static_cast<double>(raw) * std::pow(10.0, c.scale);
    }
    default: {
        bool ok = false;
        // Text, blob and other columns go through asString and must parse as a number.
        const QString text = asString(index).trimmed();
        const double v = text.toDouble(&ok);
        if (!ok)
            convertError(QStringLiteral("\"%1\" ist kein gültiger Gleitkommawert.").arg(text));
        return v;
    }
    }
}
double Statement::asDouble(const QString& name) const
{
    return asDouble(fieldIndex(name));
}

QString Statement::asString(int index) const
{
    const Column& c = columnOf(*d, index);
    if (nullAt(*d, c))
        return QString();
    const unsigned char* p = d->outBuf.data() + c.offset;
    switch (c.type) {
    case SQL_VARYING:
        return decode(reinterpret_cast<const char*>(p + 2), readAt<std::uint16_t>(d->outBuf, c.offset));
    case SQL_TEXT:
        return decode(reinterpret_cast<const char*>(p), static_cast<int>(c.length));
    // The blob is read in full within the statement's transaction and decoded as Windows-1252.
    case SQL_BLOB: {
        const QByteArray data = readBlob(*d, readAt<ISC_QUAD>(d->outBuf, c.offset));
        return decode(data.constData(), static_cast<int>(data.size()));
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        // Without a negative scale the integer text is exact, scale applied.
        if (c.scale >= 0)
            return QString::number(integerOf(*d, c));
        std::int64_t raw = c.type == SQL_SHORT ? readAt<std::int16_t>(d->outBuf, c.offset)
            : c.type == SQL_LONG               ? readAt<std::int32_t>(d->outBuf, c.offset)
                                               : readAt<std::int64_t>(d->outBuf, c.offset);
        const bool neg = raw < 0;
        // Negating as unsigned keeps the digits even for the smallest 64-bit value.
        QString digits = QString::number(neg ? -static_cast<unsigned long long>(raw)
                                             : static_cast<unsigned long long>(raw));
        const int sc = -c.scale;
        // Raw -5 with scale -3: digits "5" are padded to "0005", the point goes in to give
        // "0.005", and the sign makes "-0.005".
        if (digits.size() <= sc)
            digits = QString(sc - digits.size() + 1, u'0') + digits;
        digits.insert(digits.size() - sc, u'.');
        return neg ? u'-' + digits : digits;
    }
    case SQL_FLOAT:
    case SQL_DOUBLE:
        // Fifteen significant digits.
        return QString::number(asDouble(index), 'g', 15);
    case SQL_BOOLEAN:
        return readAt<unsigned char>(d->outBuf, c.offset) ? QStringLiteral("true") : QStringLiteral("false");
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
        // Dates and times share asDateTime and are given as ISO text with milliseconds.
        return asDateTime(index).toString(Qt::ISODateWithMs);
    default:
        convertError(
            QStringLiteral("Die Spalte \"%1\" hat einen nicht unterstützten Typ (%2).").arg(c.name).arg(c.type));
    }
}
QString Statement::asString(const QString& name) const
{
    return asString(fieldIndex(name));
}

QDateTime Statement::asDateTime(int index) const
{
    const Column& c = columnOf(*d, index);
    if (nullAt(*d, c))
        return QDateTime();
    switch (c.type) {
    case SQL_TIMESTAMP: {
        const ISC_TIMESTAMP ts = readAt<ISC_TIMESTAMP>(d->outBuf, c.offset);
        return decodeTimestamp(ts.timestamp_date, ts.timestamp_time);
    }
    case SQL_TYPE_DATE:
        // A DATE column reads as midnight of that day.
        return decodeTimestamp(readAt<ISC_DATE>(d->outBuf, c.offset), 0);
    case SQL_TYPE_TIME: {
        // Only the time of day is used; it is placed on 30 December 1899, the program's day zero.
        const QDateTime t = decodeTimestamp(0, readAt<ISC_TIME>(d->outBuf, c.offset));
        return QDateTime(QDate(1899, 12, 30), t.time());
    }
    default: {
        // Other columns go through asString and must hold an ISO date text.
        const QString text = asString(index).trimmed();
        const QDateTime v = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!v.isValid())
            convertError(QStringLiteral("\"%1\" ist kein gültiges Datum.").arg(text));
        return v;
    }
    }
}
QDateTime Statement::asDateTime(const QString& name) const
{
    return asDateTime(fieldIndex(name));
}

double Statement::asTDateTime(int index) const
{
    const Column& c = columnOf(*d, index);
    if (nullAt(*d, c))
        return 0;
    switch (c.type) {
    case SQL_TIMESTAMP: {
        const ISC_TIMESTAMP ts = readAt<ISC_TIMESTAMP>(d->outBuf, c.offset);
        return decodeTDateTime(ts.timestamp_date, ts.timestamp_time);
    }
    case SQL_TYPE_DATE:
        return decodeTDateTime(readAt<ISC_DATE>(d->outBuf, c.offset), 0);
    case SQL_TYPE_TIME:
        // Date kDayOffset is day zero, so a TIME column yields only the fraction of a day.
        return decodeTDateTime(kDayOffset, readAt<ISC_TIME>(d->outBuf, c.offset));
    default: {
        // Other columns are read as a QDateTime and converted through the engine's encoding.
        const ISC_TIMESTAMP ts = encodeTimestamp(asDateTime(index));
        return decodeTDateTime(ts.timestamp_date, ts.timestamp_time);
    }
    }
}
double Statement::asTDateTime(const QString& name) const
{
    return asTDateTime(fieldIndex(name));
}

// Same as asString, which reads blob columns in full.
QString Statement::blobText(int index) const
{
    return asString(index);
}
QString Statement::blobText(const QString& name) const
{
    return asString(fieldIndex(name));
}

} // namespace fb
