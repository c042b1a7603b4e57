// The Firebird access layer beside a bare loop over the client interface
// (bench/fbbare.h), in the same run on the same database file:
//   - saving filled copies as a record does (per row: a transaction, an
//     identifier from NEXTID, one INSERT with a text blob, commit), in turns
//     with the bare client, 41 rounds of 1,000 rows each, the round with the
//     median ratio counting (see timedInTurns); and 10,000 rows in one
//     transaction (the layer's own cost shows more), 11 rounds in turns;
//   - fetching 100,000 overview rows from a selectable procedure, 11 rounds
//     in turns.
// At the end the ratios (layer / bare) are printed.

#include "benchtiming.h"
#include "benchguard.h"
#include "benchsummary.h"
#include "benchoverview.h"
#include "data/fb/fb.h"
#include "fbbare.h"
#include "support/win1252.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <map>
#include <memory>

namespace {

constexpr int kInsertRows = 10000;
constexpr int kOverviewRows = 100000;
const char* const kUser = "SYSDBA";
const char* const kPassword = "masterkey";

fb::ConnectParams params()
{
    fb::ConnectParams p;
    p.user = QString::fromLatin1(kUser);
    p.password = QString::fromLatin1(kPassword);
    return p;
}

const QStringList kTpb = {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")};

// A filled copy's text: about 40 fields with umlauts.
QString daten()
{
    QString s;
    for (int i = 0; i < 40; ++i)
        s += QStringLiteral("Feld%1=Größe €%2 Straße\r\n").arg(i).arg(i * 37);
    return s;
}

// The benchmark database: BLW_INHALT as the schema has it (without the
// foreign key), NEXTID, and a selectable procedure with the overview's
// output over a table of 100,000 rows.
struct BenchDb {
    QTemporaryDir dir;
    QString path;

    BenchDb()
    {
        path = dir.path() + QStringLiteral("/bench.gdb");
        fb::Database db;
        db.create(path, params());
        fb::Transaction tr(&db);
        tr.setParams(kTpb);
        auto exec = [&](const QString& sql) {
            tr.start();
            db.executeImmediate(tr, sql);
            tr.commit();
        };
        exec(QStringLiteral("CREATE GENERATOR NEXTID"));
        exec(QStringLiteral("CREATE TABLE BLW_INHALT (ID INTEGER NOT NULL, FORMULARID INTEGER NOT NULL, "
                            "BEZEICHNUNG VARCHAR(50) NOT NULL, DATEN BLOB SUB_TYPE 1 SEGMENT SIZE 8, "
                            "ERSTELLT TIMESTAMP NOT NULL, PRIMARY KEY (ID))"));
        exec(QStringLiteral("CREATE TABLE UEB (NR INTEGER NOT NULL PRIMARY KEY, TYP INTEGER, ID INTEGER, "
                            "BEZEICHNUNG VARCHAR(50), ERSTELLT DATE)"));
        exec(QStringLiteral(
            "CREATE PROCEDURE BLW_UEBERSICHT (PROGRAMMID INTEGER)\r\n"
            "RETURNS (TYP INTEGER, ID INTEGER, BEZEICHNUNG VARCHAR(50), ERSTELLT DATE)\r\nAS\r\nBEGIN\r\n"
            "  FOR SELECT TYP, ID, BEZEICHNUNG, ERSTELLT FROM UEB ORDER BY NR\r\n"
            "    INTO :TYP, :ID, :BEZEICHNUNG, :ERSTELLT DO SUSPEND;\r\nEND"));
        tr.start();
        fb::Statement ins(&db, &tr);
        ins.prepare(QStringLiteral(
            "INSERT INTO UEB (NR, TYP, ID, BEZEICHNUNG, ERSTELLT) VALUES (:NR, :TYP, :NR, :BEZ, :ERSTELLT)"));
        const QDateTime when(QDate(2024, 5, 17), QTime(10, 11, 12));
        for (int i = 0; i < kOverviewRows; ++i) {
            const int typ = i % 111 == 0 ? 0 : (i % 11 == 1 ? 1 : 2);
            ins.setInt("NR", i);
            ins.setInt("TYP", typ);
            ins.setString("BEZ", QStringLiteral("Ausgefülltes Formular Nr. %1").arg(i));
            if (typ == 2)
                ins.setDateTime("ERSTELLT", when);
            else
                ins.setNull("ERSTELLT");
            ins.execute();
        }
        tr.commit();
        db.detach();
        fbbare::setForcedWrites(path.toStdString(), kUser, kPassword, false);
    }
};

BenchDb& benchDb()
{
    static BenchDb db;
    return db;
}

// ---------------------------------------------------------------------------
// Saving filled copies

// The current local time as a day number, the way the bare loop takes it
// (QDateTime::currentDateTime() re-reads the time zone on every call and
// would measure that instead of the layer).
double nowTDateTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    const qint64 days = QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday).toJulianDay()
        - QDate(1899, 12, 30).toJulianDay();
    return static_cast<double>(days) + (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) / 86400.0;
}

// The layer's side: saves as a record does, with its statements kept
// prepared from one save to the next.
class LayerSaver {
public:
    explicit LayerSaver(fb::Database& db) : m_tr(&db), m_nextId(&db, &m_tr), m_ins(&db, &m_tr)
    {
        m_tr.setParams(kTpb);
        m_nextId.setSql(QStringLiteral("select GEN_ID(NEXTID, 1) from RDB$DATABASE"));
    }

    // count rows, each in a transaction of its own or all in one.
    void save(int count, bool perRow, int& number)
    {
        const QString sql = QStringLiteral("INSERT INTO BLW_INHALT (ID, BEZEICHNUNG, FORMULARID, DATEN, ERSTELLT) "
                                           "VALUES (:ID, :BEZ, :FID, :DATEN, :ERSTELLT)");
        for (int i = 0; i < count; ++i) {
            if (!m_tr.inTransaction())
                m_tr.start();
            m_nextId.execute();
            const int id = m_nextId.asInt(0);
            // As a record does: its text again, kept prepared, and the
            // parameters by name.
            m_ins.setSql(sql);
            m_ins.setInt(QStringLiteral("ID"), id);
            // the name made as the bare client makes it: prefix and number
            m_ins.setString(QStringLiteral("BEZ"), QStringLiteral("Kopie ") + QString::number(++number));
            m_ins.setInt(QStringLiteral("FID"), 1);
            m_ins.setString(QStringLiteral("DATEN"), m_text);
            m_ins.setTDateTime(QStringLiteral("ERSTELLT"), nowTDateTime());
            m_ins.execute();
            if (perRow || i + 1 == count)
                m_tr.commit();
        }
    }

private:
    fb::Transaction m_tr;
    fb::Statement m_nextId;
    fb::Statement m_ins;
    const QString m_text = daten();
};

// Rows of a round of saving per row, and the counted rounds.
constexpr int kRoundRows = 1000;
constexpr int kRounds = 41;

// Rounds in turns of 10,000 rows in one transaction, and of the overview.
constexpr int kLongRounds = 11;

// The layer and the bare client saving in turns (timedInTurns), each round
// rows rows on the same growing table, a transaction per row or one per
// round; numbers for the copies' names from layerNumber and bareNumber on.
void saveInTurns(benchmark::State& state, const std::string& key, int rounds, int rows, bool perRow, int layerNumber,
                 int bareNumber)
{
    fb::Database db;
    db.attach(benchDb().path, params());
    LayerSaver layer(db);
    fbbare::Bare bare(benchDb().path.toStdString(), kUser, kPassword);
    fbbare::InhaltSaver bareSaver(bare, 1);
    const QByteArray text = nvx::ToWin1252(daten());
    const std::string bytes(text.constData(), static_cast<size_t>(text.size()));
    timedInTurns(
        state, rounds, key + "/layer", [&] { layer.save(rows, perRow, layerNumber); }, key + "/bare",
        [&] {
            bareSaver.save(rows, bytes, "Kopie ", bareNumber, perRow);
            bareNumber += rows;
        });
    state.SetItemsProcessed(state.iterations() * (rounds + 1) * rows * 2);
}

void BM_SaveInhalt_PerRow(benchmark::State& state)
{
    saveInTurns(state, "save", kRounds, kRoundRows, true, 0, 20'000'000);
}

void BM_SaveInhalt_OneTransaction(benchmark::State& state)
{
    saveInTurns(state, "save1tr", kLongRounds, kInsertRows, false, 10'000'000, 30'000'000);
}

// ---------------------------------------------------------------------------
// Fetching the overview

void BM_Overview(benchmark::State& state)
{
    fb::Database db;
    db.attach(benchDb().path, params());
    fb::Transaction tr(&db);
    tr.setParams(kTpb);
    fb::Statement q(&db, &tr);
    long layerRows = 0;
    std::int64_t sum = 0;
    fbbare::Bare bare(benchDb().path.toStdString(), kUser, kPassword);
    long bareRows = 0;
    timedInTurns(
        state, kLongRounds, "overview/layer",
        [&] {
            tr.start();
            q.setSql(QStringLiteral("SELECT TYP, ID, BEZEICHNUNG, ERSTELLT FROM BLW_UEBERSICHT(:PROGRAMMID)"));
            q.setInt("PROGRAMMID", 9);
            q.execute();
            layerRows = readOverviewRows(q, sum);
            tr.commit();
        },
        "overview/bare", [&] { bareRows = bare.fetchOverview(9); });
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(bare.checksum());
    if (layerRows != kOverviewRows || bareRows != kOverviewRows)
        state.SkipWithError("wrong number of rows");
    state.SetItemsProcessed(state.iterations() * (kLongRounds + 1) * kOverviewRows * 2);
}

} // namespace

BENCHMARK_CAPTURE(guarded, SaveInhalt_PerRowTransaction_InTurns, BM_SaveInhalt_PerRow)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_CAPTURE(guarded, SaveInhalt_OneTransaction_InTurns, BM_SaveInhalt_OneTransaction)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(guarded, Overview_InTurns, BM_Overview)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto& t = timings();
    for (const char* what : {"save", "save1tr", "overview"}) {
        const std::string layer = std::string(what) + "/layer", bare = std::string(what) + "/bare";
        if (!t.count(layer) || !t.count(bare) || t[bare].wall <= 0 || t[bare].cpu <= 0)
            continue;
        std::printf("ratio %-9s layer/bare: wall %.3f (%.1f ms / %.1f ms), cpu %.3f (%.1f ms / %.1f ms)\n", what,
                    t[layer].wall / t[bare].wall, t[layer].wall * 1e3, t[bare].wall * 1e3, t[layer].cpu / t[bare].cpu,
                    t[layer].cpu * 1e3, t[bare].cpu * 1e3);
    }
    blw::bench::SummaryRowsOfTimings(
        "fb layer: save per row, a transaction each (1,000 rows, the median of 41 rounds in turns)", "save/layer",
        "save/bare", 1.1);
    blw::bench::SummaryRowsOfTimings("fb layer: save 10,000 rows in one transaction (the median of 11 rounds in turns)",
                                     "save1tr/layer", "save1tr/bare", 1.1);
    blw::bench::SummaryRowsOfTimings("fb layer: overview of 100,000 rows (the median of 11 rounds in turns)",
                                     "overview/layer", "overview/bare", 1.1);
    return 0;
}
