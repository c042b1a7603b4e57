#pragma once
// Bare loops over the Firebird 3 object interface, for benchmarks that put
// the program's data layer beside the least work the client library needs
// for the same job: one attachment, message buffers laid out by
// IMessageMetadata, no text conversion beyond copying bytes.
//
//   fbbare::Bare bare(path, "SYSDBA", "masterkey");      // dialect 1, ISO8859_1
//   bare.insertInhalt(formularId, 10000, datenText);     // like TBLWInhalt::Save per row
//   long rows = bare.fetchOverview(9);                   // rows of BLW_UEBERSICHT(9)
//
// Errors throw Firebird::FbException (what() gives the client's message).

#include <firebird/Interface.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

namespace fbbare {

class InhaltSaver;

// The client's message of an FbException.
inline std::string message(const Firebird::FbException& e)
{
    char buf[1024];
    Firebird::fb_get_master_interface()->getUtilInterface()->formatStatus(buf, sizeof buf, e.getStatus());
    return buf;
}

// The transaction parameters of the data module.
inline const std::vector<unsigned char>& dataModuleTpb()
{
    static const std::vector<unsigned char> tpb{isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version,
                                                isc_tpb_nowait};
    return tpb;
}

// The parameters of the program's own read-only transactions (the reads of
// the overview in parts).
inline const std::vector<unsigned char>& readOnlyTpb()
{
    static const std::vector<unsigned char> tpb{isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                                isc_tpb_rec_version, isc_tpb_nowait};
    return tpb;
}

// The statement with its named parameters (":NAME", as the program writes
// them) turned into the interface's positional ones.
inline std::string positional(const std::string& sql)
{
    std::string out;
    for (size_t i = 0; i < sql.size(); ++i) {
        if (sql[i] != ':') {
            out += sql[i];
            continue;
        }
        out += '?';
        while (i + 1 < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[i + 1])) || sql[i + 1] == '_'))
            ++i;
    }
    return out;
}

// Switches forced writes of a database off or on (as gfix -write async|sync
// does), so that benchmarks that commit per row measure the code, not the
// disk's flush. Both sides of a comparison run on the same file.
inline void setForcedWrites(const std::string& path, const std::string& user, const std::string& password, bool on)
{
    Firebird::IMaster* master = Firebird::fb_get_master_interface();
    Firebird::IStatus* raw = master->getStatus();
    Firebird::ThrowStatusWrapper st(raw);
    Firebird::IXpbBuilder* dpb = master->getUtilInterface()->getXpbBuilder(&st, Firebird::IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&st, isc_dpb_user_name, user.c_str());
    dpb->insertString(&st, isc_dpb_password, password.c_str());
    dpb->insertInt(&st, isc_dpb_force_write, on ? 1 : 0);
    Firebird::IProvider* prov = master->getDispatcher();
    try {
        Firebird::IAttachment* att = prov->attachDatabase(&st, path.c_str(), dpb->getBufferLength(&st),
                                                          dpb->getBuffer(&st));
        att->detach(&st);
    } catch (...) {
        prov->release();
        dpb->dispose();
        raw->dispose();
        throw;
    }
    prov->release();
    dpb->dispose();
    raw->dispose();
}

class Bare {
public:
    Bare(const std::string& path, const std::string& user, const std::string& password, int dialect = 1)
        : m_master(Firebird::fb_get_master_interface()), m_rawStatus(m_master->getStatus()), m_st(m_rawStatus),
          m_dialect(dialect)
    {
        Firebird::IUtil* util = m_master->getUtilInterface();
        Firebird::IXpbBuilder* dpb = util->getXpbBuilder(&m_st, Firebird::IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&m_st, isc_dpb_user_name, user.c_str());
        dpb->insertString(&m_st, isc_dpb_password, password.c_str());
        dpb->insertString(&m_st, isc_dpb_lc_ctype, "ISO8859_1");
        dpb->insertInt(&m_st, isc_dpb_sql_dialect, dialect);
        Firebird::IProvider* prov = m_master->getDispatcher();
        try {
            m_att = prov->attachDatabase(&m_st, path.c_str(), dpb->getBufferLength(&m_st), dpb->getBuffer(&m_st));
        } catch (...) {
            prov->release();
            dpb->dispose();
            m_rawStatus->dispose();
            throw;
        }
        prov->release();
        dpb->dispose();
    }

    ~Bare()
    {
        try {
            if (m_att)
                m_att->detach(&m_st);
        } catch (...) {
            m_att->release();
        }
        m_rawStatus->dispose();
    }

    Bare(const Bare&) = delete;
    Bare& operator=(const Bare&) = delete;

    Firebird::IAttachment* attachment() const { return m_att; }
    Firebird::ThrowStatusWrapper* status() { return &m_st; }

    Firebird::ITransaction* start()
    {
        const auto& tpb = dataModuleTpb();
        return m_att->startTransaction(&m_st, static_cast<unsigned>(tpb.size()), tpb.data());
    }

    // Runs statements as written, each in a transaction of its own.
    void exec(const std::string& sql)
    {
        Firebird::ITransaction* tr = start();
        m_att->execute(&m_st, tr, 0, sql.c_str(), static_cast<unsigned>(m_dialect), nullptr, nullptr, nullptr, nullptr);
        tr->commit(&m_st);
    }

    // Inserts count filled copies the way a stored copy is saved (see
    // InhaltSaver), with both statements prepared for this call.
    void insertInhalt(int formularId, int count, const std::string& daten, const std::string& prefix = "Kopie ",
                      int firstNumber = 1, bool transactionPerRow = true);

    // Fetches every row of "SELECT TYP, ID, BEZEICHNUNG, ERSTELLT FROM
    // BLW_UEBERSICHT(?)" in one transaction, reading each column of each
    // row (the name is copied out, the time decoded); returns the number of
    // rows.
    long fetchOverview(int programmId)
    {
        return fetchRows("SELECT TYP, ID, BEZEICHNUNG, ERSTELLT FROM BLW_UEBERSICHT(?)", &programmId);
    }

    // The same for any SELECT of the columns (INTEGER, INTEGER, VARCHAR,
    // DATE/TIMESTAMP) with at most one INTEGER parameter.
    long fetchRows(const std::string& sql, const int* param)
    {
        Firebird::ITransaction* tr = start();
        Firebird::IStatement* st = prepare(tr, sql);
        Firebird::IMessageMetadata* out = st->getOutputMetadata(&m_st);
        std::vector<unsigned char> buf(out->getMessageLength(&m_st));
        unsigned off[4], nul[4];
        for (unsigned i = 0; i < 4; ++i) {
            off[i] = out->getOffset(&m_st, i);
            nul[i] = out->getNullOffset(&m_st, i);
        }
        Firebird::IMessageMetadata* in = nullptr;
        std::vector<unsigned char> inBuf;
        if (param) {
            in = st->getInputMetadata(&m_st);
            inBuf.assign(in->getMessageLength(&m_st), 0);
            std::memcpy(&inBuf[in->getOffset(&m_st, 0)], param, 4);
        }
        Firebird::IUtil* util = m_master->getUtilInterface();
        Firebird::IResultSet* rs = st->openCursor(&m_st, tr, in, in ? inBuf.data() : nullptr, out, 0);
        long rows = 0;
        std::int64_t sum = 0;
        std::string name;
        while (rs->fetchNext(&m_st, buf.data()) == Firebird::IStatus::RESULT_OK) {
            std::int32_t typ, id;
            std::memcpy(&typ, &buf[off[0]], 4);
            std::memcpy(&id, &buf[off[1]], 4);
            std::uint16_t len;
            std::memcpy(&len, &buf[off[2]], 2);
            name.assign(reinterpret_cast<const char*>(&buf[off[2] + 2]), len);
            short isNull;
            std::memcpy(&isNull, &buf[nul[3]], sizeof isNull);
            if (!isNull) {
                ISC_TIMESTAMP ts;
                std::memcpy(&ts, &buf[off[3]], sizeof ts);
                unsigned y, m, d;
                util->decodeDate(ts.timestamp_date, &y, &m, &d);
                sum += y + m + d;
            }
            sum += typ + id + static_cast<std::int64_t>(name.size());
            ++rows;
        }
        rs->close(&m_st);
        if (in)
            in->release();
        out->release();
        st->free(&m_st);
        tr->commit(&m_st);
        m_checksum = sum;
        return rows;
    }

    // The reads by which the program fills its overview, in the same steps:
    // the groups with their forms (groupsSql with the program's number),
    // then the copies of every form that has some (copiesSql with the
    // form's number), each read in a read-only transaction of its own with
    // its statement prepared for it. Every column of every row is read
    // (names copied out, times decoded). The statements are the program's
    // (columns GID, GBEZ, GRV, FID, FBEZ, FRV, HASCOPIES of the first).
    // Returns the rows as the tree has them: each group once, each form,
    // each copy.
    long fetchOverviewParts(const std::string& groupsSql, const std::string& copiesSql, int programmId)
    {
        long rows = 0;
        std::int64_t sum = 0;
        std::vector<std::int32_t> forms;
        bool first = true;
        std::int32_t group = 0;
        readAll(groupsSql, programmId, sum, [&](const Row& r) {
            if (first || r.asInt(0) != group) {
                first = false;
                group = r.asInt(0);
                ++rows;
            }
            if (r.isNull(3))
                return;
            ++rows;
            if (!r.isNull(6))
                forms.push_back(r.asInt(3));
        });
        for (const std::int32_t form : forms)
            readAll(copiesSql, form, sum, [&](const Row&) { ++rows; });
        m_checksum = sum;
        return rows;
    }

    // Sum over the values read by the last fetch (keeps the reads alive).
    std::int64_t checksum() const { return m_checksum; }

private:
    friend class InhaltSaver;

    // A fetched row of readAll.
    struct Row {
        const unsigned char* buf;
        const std::vector<unsigned>& off;
        const std::vector<unsigned>& nul;
        bool isNull(unsigned i) const
        {
            short n;
            std::memcpy(&n, buf + nul[i], sizeof n);
            return n != 0;
        }
        std::int32_t asInt(unsigned i) const
        {
            std::int32_t v;
            std::memcpy(&v, buf + off[i], 4);
            return v;
        }
    };

    // Runs sql (named parameters allowed) with one INTEGER parameter in a
    // read-only transaction of its own, reads every column of every row into
    // sum by its type, and hands each row to row.
    template <typename OnRow>
    void readAll(const std::string& sql, std::int32_t param, std::int64_t& sum, OnRow&& row)
    {
        const auto& tpb = readOnlyTpb();
        Firebird::ITransaction* tr = m_att->startTransaction(&m_st, static_cast<unsigned>(tpb.size()), tpb.data());
        Firebird::IStatement* st = prepare(tr, positional(sql));
        Firebird::IMessageMetadata* out = st->getOutputMetadata(&m_st);
        const unsigned columns = out->getCount(&m_st);
        std::vector<unsigned> off(columns), nul(columns), type(columns);
        for (unsigned i = 0; i < columns; ++i) {
            off[i] = out->getOffset(&m_st, i);
            nul[i] = out->getNullOffset(&m_st, i);
            type[i] = out->getType(&m_st, i) & ~1u;
        }
        std::vector<unsigned char> buf(out->getMessageLength(&m_st));
        Firebird::IMessageMetadata* in = st->getInputMetadata(&m_st);
        std::vector<unsigned char> inBuf(in->getMessageLength(&m_st), 0);
        std::memcpy(&inBuf[in->getOffset(&m_st, 0)], &param, 4);
        Firebird::IUtil* util = m_master->getUtilInterface();
        Firebird::IResultSet* rs = st->openCursor(&m_st, tr, in, inBuf.data(), out, 0);
        std::string text;
        const Row r{buf.data(), off, nul};
        while (rs->fetchNext(&m_st, buf.data()) == Firebird::IStatus::RESULT_OK) {
            for (unsigned i = 0; i < columns; ++i) {
                if (r.isNull(i))
                    continue;
                const unsigned char* v = &buf[off[i]];
                switch (type[i]) {
                case SQL_LONG:
                    sum += r.asInt(i);
                    break;
                case SQL_INT64: {
                    std::int64_t x;
                    std::memcpy(&x, v, 8);
                    sum += x;
                    break;
                }
                case SQL_SHORT: {
                    std::int16_t x;
                    std::memcpy(&x, v, 2);
                    sum += x;
                    break;
                }
                case SQL_DOUBLE: { // a BIGINT in dialect 1
                    double x;
                    std::memcpy(&x, v, 8);
                    sum += static_cast<std::int64_t>(x);
                    break;
                }
                case SQL_VARYING: {
                    std::uint16_t len;
                    std::memcpy(&len, v, 2);
                    text.assign(reinterpret_cast<const char*>(v + 2), len);
                    sum += static_cast<std::int64_t>(text.size());
                    break;
                }
                case SQL_TIMESTAMP: {
                    ISC_TIMESTAMP ts;
                    std::memcpy(&ts, v, sizeof ts);
                    unsigned y, m, d;
                    util->decodeDate(ts.timestamp_date, &y, &m, &d);
                    sum += y + m + d;
                    break;
                }
                default:
                    throw std::runtime_error("fbbare::readAll: a column of an unexpected type");
                }
            }
            row(r);
        }
        rs->close(&m_st);
        in->release();
        out->release();
        st->free(&m_st);
        tr->commit(&m_st);
    }

    Firebird::IStatement* prepare(Firebird::ITransaction* tr, const std::string& sql)
    {
        return m_att->prepare(&m_st, tr, 0, sql.c_str(), static_cast<unsigned>(m_dialect),
                              Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    }

    Firebird::IMaster* m_master;
    Firebird::IStatus* m_rawStatus;
    Firebird::ThrowStatusWrapper m_st;
    int m_dialect;
    Firebird::IAttachment* m_att = nullptr;
    std::int64_t m_checksum = 0;
};

// Saves filled copies the way a stored copy is saved: per row a transaction
// of its own that draws the identifier from NEXTID, then one INSERT INTO
// BLW_INHALT (ID, BEZEICHNUNG, FORMULARID, DATEN, ERSTELLT) with the text in
// a new blob and the current time; commit. With returnVersion the INSERT
// also returns the new row's record version, which a program that refuses
// lost updates keeps for the row's next save. Both statements are prepared
// once, when the saver is made, and kept for every later save (as a client
// that saves again and again keeps them).
class InhaltSaver {
public:
    InhaltSaver(Bare& bare, int formularId, bool returnVersion = false) : m_bare(bare), m_st(bare.m_st)
    {
        Firebird::ITransaction* tr = bare.start();
        m_next = bare.prepare(tr, "select GEN_ID(NEXTID, 1) from RDB$DATABASE");
        m_ins = bare.prepare(
            tr,
            std::string("INSERT INTO BLW_INHALT (ID, BEZEICHNUNG, FORMULARID, DATEN, ERSTELLT) VALUES (?, ?, ?, "
                        "?, ?)")
                + (returnVersion ? " RETURNING RDB$RECORD_VERSION" : ""));
        tr->commit(&m_st);
        if (returnVersion) {
            m_insOut = m_ins->getOutputMetadata(&m_st);
            m_insOutBuf.resize(m_insOut->getMessageLength(&m_st));
        }
        m_nextOut = m_next->getOutputMetadata(&m_st);
        m_nextBuf.resize(m_nextOut->getMessageLength(&m_st));
        m_nextOff = m_nextOut->getOffset(&m_st, 0);
        m_nextType = m_nextOut->getType(&m_st, 0) & ~1u;

        // Input message: INTEGER, VARCHAR(50), INTEGER, BLOB, TIMESTAMP.
        Firebird::IMetadataBuilder* b = bare.m_master->getMetadataBuilder(&m_st, 5);
        b->setType(&m_st, 0, SQL_LONG + 1);
        b->setLength(&m_st, 0, 4);
        b->setType(&m_st, 1, SQL_VARYING + 1);
        b->setLength(&m_st, 1, 50);
        b->setCharSet(&m_st, 1, 21);
        b->setType(&m_st, 2, SQL_LONG + 1);
        b->setLength(&m_st, 2, 4);
        b->setType(&m_st, 3, SQL_BLOB + 1);
        b->setSubType(&m_st, 3, 1);
        b->setLength(&m_st, 3, sizeof(ISC_QUAD));
        b->setType(&m_st, 4, SQL_TIMESTAMP + 1);
        b->setLength(&m_st, 4, sizeof(ISC_TIMESTAMP));
        m_in = b->getMetadata(&m_st);
        b->release();
        m_buf.assign(m_in->getMessageLength(&m_st), 0);
        for (unsigned i = 0; i < 5; ++i) {
            m_off[i] = m_in->getOffset(&m_st, i);
            std::memset(&m_buf[m_in->getNullOffset(&m_st, i)], 0, sizeof(short));
        }
        std::memcpy(&m_buf[m_off[2]], &formularId, 4);
    }

    ~InhaltSaver()
    {
        if (m_insOut)
            m_insOut->release();
        m_in->release();
        m_nextOut->release();
        m_ins->free(&m_st);
        m_next->free(&m_st);
    }

    InhaltSaver(const InhaltSaver&) = delete;
    InhaltSaver& operator=(const InhaltSaver&) = delete;

    // Saves count copies named "<prefix><n>", n from firstNumber on, each in
    // a transaction of its own, or all in one. daten is Windows-1252 bytes.
    void save(int count, const std::string& daten, const std::string& prefix, int firstNumber,
              bool transactionPerRow = true)
    {
        Firebird::IUtil* util = m_bare.m_master->getUtilInterface();
        static const unsigned char bpb[] = {isc_bpb_version1, isc_bpb_source_type, 1, 1, isc_bpb_target_type, 1, 1};
        Firebird::ITransaction* tr = nullptr;
        for (int i = 0; i < count; ++i) {
            if (!tr)
                tr = m_bare.start();
            // Identifier
            Firebird::IResultSet* rs = m_next->openCursor(&m_st, tr, nullptr, nullptr, m_nextOut, 0);
            rs->fetchNext(&m_st, m_nextBuf.data());
            rs->close(&m_st);
            std::int32_t id;
            if (m_nextType == SQL_INT64) {
                std::int64_t v;
                std::memcpy(&v, &m_nextBuf[m_nextOff], 8);
                id = static_cast<std::int32_t>(v);
            } else {
                std::memcpy(&id, &m_nextBuf[m_nextOff], 4);
            }
            std::memcpy(&m_buf[m_off[0]], &id, 4);
            // Name
            const std::string name = prefix + std::to_string(firstNumber + i);
            const std::uint16_t len = static_cast<std::uint16_t>(std::min<size_t>(name.size(), 50));
            std::memcpy(&m_buf[m_off[1]], &len, 2);
            std::memcpy(&m_buf[m_off[1] + 2], name.data(), len);
            // Text into a new blob
            ISC_QUAD blobId{};
            Firebird::IBlob* blob = m_bare.m_att->createBlob(&m_st, tr, &blobId, sizeof bpb, bpb);
            for (size_t done = 0; done < daten.size();) {
                const unsigned n = static_cast<unsigned>(std::min<size_t>(32768, daten.size() - done));
                blob->putSegment(&m_st, n, daten.data() + done);
                done += n;
            }
            blob->close(&m_st);
            std::memcpy(&m_buf[m_off[3]], &blobId, sizeof blobId);
            // Creation time
            const std::time_t now = std::time(nullptr);
            std::tm tm{};
            localtime_r(&now, &tm);
            ISC_TIMESTAMP ts;
            ts.timestamp_date = util->encodeDate(static_cast<unsigned>(tm.tm_year + 1900),
                                                 static_cast<unsigned>(tm.tm_mon + 1),
                                                 static_cast<unsigned>(tm.tm_mday));
            ts.timestamp_time = util->encodeTime(static_cast<unsigned>(tm.tm_hour), static_cast<unsigned>(tm.tm_min),
                                                 static_cast<unsigned>(tm.tm_sec), 0);
            std::memcpy(&m_buf[m_off[4]], &ts, sizeof ts);

            m_ins->execute(&m_st, tr, m_in, m_buf.data(), m_insOut, m_insOut ? m_insOutBuf.data() : nullptr);
            if (transactionPerRow || i + 1 == count) {
                tr->commit(&m_st);
                tr = nullptr;
            }
        }
    }

private:
    Bare& m_bare;
    Firebird::ThrowStatusWrapper& m_st;
    Firebird::IStatement* m_next = nullptr;
    Firebird::IStatement* m_ins = nullptr;
    Firebird::IMessageMetadata* m_nextOut = nullptr;
    std::vector<unsigned char> m_nextBuf;
    unsigned m_nextOff = 0;
    unsigned m_nextType = 0;
    Firebird::IMessageMetadata* m_in = nullptr;
    std::vector<unsigned char> m_buf;
    Firebird::IMessageMetadata* m_insOut = nullptr; // the record version, when returned
    std::vector<unsigned char> m_insOutBuf;
    unsigned m_off[5] = {};
};

inline void Bare::insertInhalt(int formularId, int count, const std::string& daten, const std::string& prefix,
                               int firstNumber, bool transactionPerRow)
{
    InhaltSaver(*this, formularId).save(count, daten, prefix, firstNumber, transactionPerRow);
}

} // namespace fbbare
