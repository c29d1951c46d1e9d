// The explorer's file list at the size of a real document tree: 100 000 rows appended, sorted by
// name, searched 1 000 times by exact name, saved to the record stream and loaded back. Beside
// each figure the same work on an in-memory SQLite table and on a plain vector of rows (the floor
// of what any table can do), with the ratios. Best of three runs per figure, in CPU time.
#include "command_line.h"
#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/dataset/filer.h"
#include "foundation/dataset/record_stream_format.h"
#include "foundation/dataset/virtual_data_set.h"
#include "platform/stream.h"

using namespace foundation;

namespace {

constexpr int kRecords = 100000;
constexpr int kLookups = 1000;
constexpr int kRuns = 3;
constexpr const char *kDir = "/home/user/Dokumente/Larkspan/";

struct Row {
    int id = 0;
    std::string name;
    std::string dir;
    double date = 0;
};

// Thread CPU time: on a shared machine the wall clock also counts the time others ran.
double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double elapsedMs(const std::function<void()> &setUp, const std::function<void()> &work) {
    setUp();
    const double start = cpuMs();
    work();
    return cpuMs() - start;
}

// Heap bytes in use (small blocks and mapped ones).
double heapMB() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

void check(bool ok, const char *what) {
    if (!ok)
        throw std::runtime_error(what);
}

// The file list of the explorer's windows.
void defineFileList(TVirtualDataSet &ds) {
    ds.FieldDefs().Add("ID", ftAutoInc);
    ds.FieldDefs().Add("FILENAME", ftString, 255);
    ds.FieldDefs().Add("CurrentDir", ftString, 200);
    ds.FieldDefs().Add("Location", ftString, 200);
    ds.FieldDefs().Add("DATE", ftDateTime);
}

// The record stream of one row, as the dataset writes it (Location stays null).
void writeRow(TXWriter &w, const Row &row) {
    w.WriteListStart();
    // The layout is a list holding a leading integer 0, then for each of the five fields a null
    // flag followed by the value only when the flag is false, so Location writes true and nothing
    // else. readRows expects this exact order, and the size check after the save step compares it
    // with what SaveToStream writes.
    w.WriteInteger(0);
    w.WriteBoolean(false);
    w.WriteInteger(row.id);
    w.WriteBoolean(false);
    w.WriteString(row.name);
    w.WriteBoolean(false);
    w.WriteString(row.dir);
    w.WriteBoolean(true);
    w.WriteBoolean(false);
    w.WriteFloat(row.date);
    w.WriteListStop();
}

// Reads the stream back row by row, as a load must.
template <typename Take>
void readRows(platform::TStream &stream, Take take) {
    stream.SetPosition(0);
    TXReader r(stream, 16384);
    r.ReadSignature();
    r.ReadListStart();
    // One Row is reused for every record, so a field whose null flag is true keeps the previous
    // record's value; every row here carries ID, FILENAME, CurrentDir and DATE, so no stale value
    // gets through.
    Row row;
    while (!r.IsListEnd()) {
        r.ReadListStart();
        // The leading integer is read and dropped; writeRow always writes 0 there.
        r.ReadInteger();
        if (!r.ReadBoolean())
            row.id = r.ReadInteger();
        if (!r.ReadBoolean())
            row.name = r.ReadString();
        if (!r.ReadBoolean())
            row.dir = r.ReadString();
        // Location's value, if one were present, is read so that the reader stays in step, then
        // thrown away.
        if (!r.ReadBoolean())
            r.ReadString();
        if (!r.ReadBoolean())
            row.date = r.ReadFloat();
        r.ReadListStop();
        take(row);
    }
    r.ReadListStop();
}

class Sqlite {
public:
    Sqlite() {
        // An in-memory database lives only as long as this connection, so destroying the object
        // discards every row; main relies on that to start each run empty.
        check(sqlite3_open(":memory:", &db_) == SQLITE_OK, "sqlite open");
        // There is no index on FILENAME, so SQLite's searches and its ORDER BY must scan and sort
        // the whole table, as the dataset and the vector do.
        exec("CREATE TABLE files (ID INTEGER, FILENAME TEXT, CurrentDir TEXT, Location TEXT, DATE REAL)");
        // Both statements are prepared once and reused: insert and locate bind, step and reset
        // them on every call.
        insert_ = prepare("INSERT INTO files VALUES (?1, ?2, ?3, NULL, ?4)");
        locate_ = prepare("SELECT rowid FROM files WHERE FILENAME = ?1 LIMIT 1");
    }
    ~Sqlite() {
        sqlite3_finalize(insert_);
        sqlite3_finalize(locate_);
        sqlite3_close(db_);
    }
    void exec(const char *sql) { check(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sql); }
    sqlite3_stmt *prepare(const char *sql) {
        sqlite3_stmt *stmt = nullptr;
        check(sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) == SQLITE_OK, sql);
        return stmt;
    }
    void insert(const Row &row) {
        sqlite3_bind_int(insert_, 1, row.id);
        // SQLITE_STATIC means SQLite does not copy the text, so the Row's strings must stay alive
        // until the step; the step runs inside this same call.
        sqlite3_bind_text(insert_, 2, row.name.data(), static_cast<int>(row.name.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert_, 3, row.dir.data(), static_cast<int>(row.dir.size()), SQLITE_STATIC);
        sqlite3_bind_double(insert_, 4, row.date);
        // Outside an explicit transaction each step commits on its own; the fill and load steps
        // wrap their inserts in one BEGIN/COMMIT.
        check(sqlite3_step(insert_) == SQLITE_DONE, "insert");
        sqlite3_reset(insert_);
    }
    bool locate(const std::string &name) {
        // LIMIT 1 ends the scan at the first match, as Locate and find_if also stop at their first
        // hit.
        sqlite3_bind_text(locate_, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
        const bool found = sqlite3_step(locate_) == SQLITE_ROW;
        sqlite3_reset(locate_);
        return found;
    }
    // Every row in name order, each taken out as a row.
    template <typename Take>
    void select(const char *sql, Take take) {
        // The statement is prepared and finalized on each call. Column indices follow the CREATE
        // TABLE order (column 3, Location, is skipped), so the query must return all five columns
        // in that order, as SELECT * does.
        sqlite3_stmt *stmt = prepare(sql);
        Row row;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            row.id = sqlite3_column_int(stmt, 0);
            row.name.assign(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1)),
                            static_cast<std::size_t>(sqlite3_column_bytes(stmt, 1)));
            row.dir.assign(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 2)),
                           static_cast<std::size_t>(sqlite3_column_bytes(stmt, 2)));
            row.date = sqlite3_column_double(stmt, 4);
            take(row);
        }
        sqlite3_finalize(stmt);
    }

private:
    sqlite3 *db_ = nullptr;
    sqlite3_stmt *insert_ = nullptr;
    sqlite3_stmt *locate_ = nullptr;
};

struct Figures {
    // Each figure starts huge so that the first run's time always replaces it through std::min.
    double dataset = 1e300, sqlite = 1e300, vector = 1e300;
};

// One step's work for each of the three, set up anew before every run. The runs take turns so
// that a busy machine weighs on all three alike; the best run of each counts.
struct Contenders {
    std::function<void()> dataSetUp, dataSet, sqliteSetUp, sqlite, vectorSetUp, vector;
};

Figures measure(const Contenders &c) {
    Figures f;
    for (int run = 0; run < kRuns; ++run) {
        // Each pass runs the dataset, then SQLite, then the vector, three passes in all, and keeps
        // the lowest time of each.
        f.dataset = std::min(f.dataset, elapsedMs(c.dataSetUp, c.dataSet));
        f.sqlite = std::min(f.sqlite, elapsedMs(c.sqliteSetUp, c.sqlite));
        f.vector = std::min(f.vector, elapsedMs(c.vectorSetUp, c.vector));
    }
    return f;
}

void print(const char *step, const Figures &f, const char *unit = "ms") {
    // The last two columns are ratios: above 1.00 means the dataset took longer than SQLite or the
    // vector; for example, 30 ms against 10 ms prints 3.00x.
    std::printf("  %-22s %9.1f %s %9.1f %s %9.1f %s   %6.2fx   %6.2fx\n", step, f.dataset, unit, f.sqlite, unit,
                f.vector, unit, f.dataset / f.sqlite, f.dataset / f.vector);
}

}  // namespace

constexpr const char *kUsage =
    "usage: dataset_bench\n";

int main(int argc, char **argv) {
    // With no options and maxWords 0, any argument other than --help is refused.
    bench::CheckCommandLine(argc, argv, kUsage, {}, 0);
    // A fixed seed gives the same names and the same search list on every run, so figures from
    // different runs can be compared.
    std::mt19937 random(42);
    std::vector<Row> rows(kRecords);
    // The index suffix makes every name unique even when two random numbers collide, so each exact
    // search finds exactly one row. DATE moves one minute per row (1/1440 of a day): row 1440 is
    // one day after row 0.
    for (int i = 0; i < kRecords; ++i)
        rows[static_cast<std::size_t>(i)] = {i + 1,
                                             "Dokument " + std::to_string(random() % 1000000) + "-" +
                                                 std::to_string(i) + ".pdf",
                                             kDir, 46000.0 + i / 1440.0};
    std::vector<std::string> wanted;
    // Every wanted name is drawn from rows, so all 1 000 searches must succeed; the check after
    // the locate step relies on this.
    for (int i = 0; i < kLookups; ++i)
        wanted.push_back(rows[random() % kRecords].name);

    std::unique_ptr<TVirtualDataSet> ds;
    std::unique_ptr<Sqlite> db;
    std::vector<Row> vec;
    auto freshDataSet = [&] {
        ds = std::make_unique<TVirtualDataSet>();
        defineFileList(*ds);
        ds->Open();
    };
    auto fillDataSet = [&] {
        TField &id = ds->FieldByName("ID");
        TField &fileName = ds->FieldByName("FILENAME");
        TField &dir = ds->FieldByName("CurrentDir");
        TField &date = ds->FieldByName("DATE");
        // The disabler lives until the lambda returns, so it covers every Append and Post of the
        // fill.
        const TControlsDisabler controls(*ds);
        for (const Row &row : rows) {
            ds->Append();
            id.SetAsInteger(row.id);
            fileName.SetAsString(row.name);
            dir.SetAsString(row.dir);
            date.SetAsFloat(row.date);
            ds->Post();
        }
    };
    auto fillSqlite = [&] {
        // A single transaction around all 100 000 inserts; without it each insert would commit on
        // its own.
        db->exec("BEGIN");
        for (const Row &row : rows)
            db->insert(row);
        db->exec("COMMIT");
    };

    // The order is: dataset set-up, dataset work, SQLite set-up, SQLite work, vector set-up,
    // vector work. Assigning {} frees the vector's storage, so each run grows it from empty.
    const Figures append = measure({freshDataSet, fillDataSet, [&] { db = std::make_unique<Sqlite>(); }, fillSqlite,
                                    [&] { vec = {}; }, [&] {
                                        for (const Row &row : rows)
                                            vec.push_back(row);
                                    }});

    // What the rows take in memory, once filled.
    Figures memory;
    // Each contender is dropped before its baseline is taken, so the difference counts only the
    // rows built afterwards; the other two stay filled, and their heap is part of both readings.
    ds.reset();
    double before = heapMB();
    freshDataSet();
    fillDataSet();
    memory.dataset = heapMB() - before;
    db.reset();
    before = heapMB();
    db = std::make_unique<Sqlite>();
    fillSqlite();
    memory.sqlite = heapMB() - before;
    vec = {};
    before = heapMB();
    for (const Row &row : rows)
        vec.push_back(row);
    memory.vector = heapMB() - before;

    // Sorting by name: the dataset orders its records, SQLite hands every row out in name order,
    // the vector is sorted.
    TField *fileName = nullptr;
    std::vector<Row> sorted;
    const Figures sort = measure(
        {[&] {
             // Every sort run gets a newly filled, unsorted dataset. The field is looked up again
             // because freshDataSet has replaced ds.
             freshDataSet();
             fillDataSet();
             fileName = &ds->FieldByName("FILENAME");
         },
         [&] {
             ds->SortRecords([&](TVirtualDataSet &d, const TRecordData &a, const TRecordData &b) {
                 return d.CompareRecordField(*fileName, a, b);
             });
         },
         [&] {
             // Reserving up front keeps the collecting vector's growth out of SQLite's time.
             sorted.clear();
             sorted.reserve(kRecords);
         },
         [&] { db->select("SELECT * FROM files ORDER BY FILENAME", [&](const Row &row) { sorted.push_back(row); }); },
         [&] { vec = rows; },
         [&] { std::sort(vec.begin(), vec.end(), [](const Row &a, const Row &b) { return a.name < b.name; }); }});

    // Exact searches by name, each from the first row (no index anywhere).
    int foundDataSet = 0, foundSqlite = 0, foundVector = 0;
    // These searches run on the state the sort runs left behind: the dataset and the vector are in
    // name order, and the SQLite table is in insertion order.
    const Figures locate = measure({[&] { foundDataSet = 0; },
                                    [&] {
                                        for (const std::string &name : wanted)
                                            foundDataSet += ds->Locate("FILENAME", name, 0) ? 1 : 0;
                                    },
                                    [&] { foundSqlite = 0; },
                                    [&] {
                                        for (const std::string &name : wanted)
                                            foundSqlite += db->locate(name) ? 1 : 0;
                                    },
                                    [&] { foundVector = 0; },
                                    [&] {
                                        for (const std::string &name : wanted)
                                            foundVector += std::find_if(vec.begin(), vec.end(), [&](const Row &r) {
                                                               return r.name == name;
                                                           }) != vec.end();
                                    }});
    // If any search misses, check throws and the program ends without printing a table.
    check(foundDataSet == kLookups && foundSqlite == kLookups && foundVector == kLookups, "locate");

    // The record stream of all rows; the three write the same bytes in their own row order.
    platform::TMemoryStream stream;
    TBinaryStreamFormat format;
    auto writeAll = [&](const std::function<void(TXWriter &)> &rowsOut) {
        // The stream is emptied and rewound before each write, so Size afterwards measures only
        // this run's output.
        stream.SetSize(0);
        stream.SetPosition(0);
        TXWriter w(stream, 16384);
        w.WriteSignature();
        w.WriteListStart();
        rowsOut(w);
        w.WriteListStop();
        // The flush pushes the writer's buffered bytes into the stream before its size is read.
        w.FlushData();
    };
    std::int64_t sizes[3] = {};
    const Figures save = measure(
        {[] {},
         [&] {
             ds->SaveToStream(stream, format);
             sizes[0] = stream.Size();
         },
         [] {},
         [&] {
             // No ORDER BY here, so SQLite writes in table order, while the dataset and the vector
             // are in name order. The three streams hold the same rows in different orders, so
             // their sizes must match.
             writeAll([&](TXWriter &w) { db->select("SELECT * FROM files", [&](const Row &row) { writeRow(w, row); }); });
             sizes[1] = stream.Size();
         },
         [] {},
         [&] {
             writeAll([&](TXWriter &w) {
                 for (const Row &row : vec)
                     writeRow(w, row);
             });
             sizes[2] = stream.Size();
         }});
    // Equal sizes show that writeRow's layout matches the dataset's own save of the same rows.
    check(sizes[0] == sizes[1] && sizes[1] == sizes[2], "the three streams differ in size");
    const std::int64_t streamBytes = sizes[0];

    // Loading the stream into an empty table.
    int read = 0;
    // The stream now holds the vector's output, the last one written in the save step; every
    // contender loads those bytes.
    const Figures load = measure({[&] { freshDataSet(); }, [&] { read = ds->LoadFromStream(stream, format); },
                                  [&] { db = std::make_unique<Sqlite>(); },
                                  [&] {
                                      db->exec("BEGIN");
                                      // readRows rewinds the stream itself, so each run reads from
                                      // the start.
                                      readRows(stream, [&](const Row &row) { db->insert(row); });
                                      db->exec("COMMIT");
                                  },
                                  [&] { vec = {}; },
                                  [&] { readRows(stream, [&](const Row &row) { vec.push_back(row); }); }});
    // Only the dataset's count and the vector's size are checked; SQLite's table is not counted.
    check(read == kRecords && vec.size() == kRecords, "load");

    std::printf("dataset_bench: %d file rows, %d exact searches by name, best of %d runs, CPU time\n", kRecords, kLookups, kRuns);
    std::printf("  %-22s %12s %12s %12s %9s %9s\n", "", "dataset", "SQLite mem", "vector", "/SQLite", "/vector");
    print("append and post", append);
    print("sort by FILENAME", sort);
    print("locate 1000 names", locate);
    print("save record stream", save);
    print("load record stream", load);
    print("memory of the rows", memory, "MB");
    // Append is given in microseconds per record: for example, 50 ms over 100 000 rows prints 0.50
    // us. Locate is given in milliseconds per search.
    std::printf("  record stream: %lld bytes; per record: append %.2f us, locate %.3f ms\n",
                static_cast<long long>(streamBytes), 1000.0 * append.dataset / kRecords, locate.dataset / kLookups);
    return 0;
}
