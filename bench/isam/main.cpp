// The record engine beside SQLite and LMDB on the same workloads, in the same folder, in one
// run: 148-byte records with an 8-byte key. Prints one table of operations per second and the
// engine's ratio to each peer.
//
#include "bench/common/Bench.h"
#include "store/isam/isam.h"

#include <lmdb.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRecord = 148;
constexpr int kKey = 8;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

[[noreturn]] void Die(const char *what, long code) {
    std::fprintf(stderr, "bench_isam: %s failed (%ld)\n", what, code);
    std::exit(1);
}

// Keys are numbers stored big-endian, so byte order is numeric order in every engine.
void PutKey(uint8_t *p, uint64_t k) {
    for (int i = kKey - 1; i >= 0; --i, k >>= 8)
        p[i] = static_cast<uint8_t>(k);
}

void Fill(uint8_t *rec, uint64_t key, uint32_t version) {
    PutKey(rec, key);
    for (int i = kKey; i < kRecord; ++i)
        rec[i] = static_cast<uint8_t>('a' + (key + version + static_cast<uint64_t>(i)) % 26);
}

// One engine under test; every operation is its own transaction (or call).
class Engine {
public:
    virtual ~Engine() = default;
    virtual const char *Name() const = 0;
    virtual void Create(bool exclusive) = 0; // a fresh, empty store, opened
    virtual void Open(bool exclusive) = 0;   // the existing store
    virtual void Close() = 0;
    virtual void Insert(const uint8_t *rec) = 0;
    virtual bool Read(uint64_t key, uint8_t *rec) = 0;
    virtual void Rewrite(const uint8_t *rec) = 0;
    virtual void Delete(uint64_t key) = 0;
    virtual size_t Scan() = 0; // every record in key order; returns the count
    // Rewrites the store in key order where the engine keeps records apart from the key order
    // (isam: iscluster); the others keep them in key order already and do nothing.
    virtual void Cluster() {}
};

class Isam : public Engine {
public:
    explicit Isam(std::string folder) : base_(folder + "/isam") {}
    const char *Name() const override { return "isam"; }
    void Create(bool exclusive) override {
        iserase(base_.c_str());
        KeyDescription key{};
        key.partCount = 1;
        key.parts[0] = KeyPart{0, kKey, CHARTYPE};
        fd_ = isbuild(base_.c_str(), kRecord, &key, ISINOUT | (exclusive ? ISEXCLLOCK : 0));
        if (fd_ < 0)
            Die("isbuild", iserrno);
    }
    void Open(bool exclusive) override {
        fd_ = isopen(base_.c_str(), ISINOUT | (exclusive ? ISEXCLLOCK : ISMANULOCK));
        if (fd_ < 0)
            Die("isopen", iserrno);
    }
    void Close() override {
        isclose(fd_);
        iscleanup();
    }
    void Insert(const uint8_t *rec) override {
        std::memcpy(buf_, rec, kRecord);
        if (iswrite(fd_, buf_) != 0)
            Die("iswrite", iserrno);
    }
    bool Read(uint64_t key, uint8_t *rec) override {
        PutKey(reinterpret_cast<uint8_t *>(buf_), key);
        if (isread(fd_, buf_, ISEQUAL) != 0)
            return false;
        std::memcpy(rec, buf_, kRecord);
        return true;
    }
    void Rewrite(const uint8_t *rec) override {
        std::memcpy(buf_, rec, kRecord);
        if (isrewrite(fd_, buf_) != 0)
            Die("isrewrite", iserrno);
    }
    void Delete(uint64_t key) override {
        PutKey(reinterpret_cast<uint8_t *>(buf_), key);
        if (isdelete(fd_, buf_) != 0)
            Die("isdelete", iserrno);
    }
    size_t Scan() override {
        size_t n = 0;
        for (int mode = ISFIRST; isread(fd_, buf_, mode) == 0; mode = ISNEXT)
            ++n;
        return n;
    }
    void Cluster() override {
        int mode = 0;
        isgetmode(fd_, &mode);
        isclose(fd_);
        fd_ = isopen(base_.c_str(), ISINOUT | ISEXCLLOCK);
        KeyDescription key{};
        key.partCount = 1;
        key.parts[0] = KeyPart{0, kKey, CHARTYPE};
        fd_ = iscluster(fd_, &key);
        if (fd_ < 0)
            Die("iscluster", iserrno);
        isclose(fd_);
        fd_ = isopen(base_.c_str(), mode);
        if (fd_ < 0)
            Die("isopen", iserrno);
    }

private:
    std::string base_;
    int fd_ = -1;
    char buf_[kRecord];
};

class Sqlite : public Engine {
public:
    explicit Sqlite(std::string folder) : path_(folder + "/sqlite.db") {}
    const char *Name() const override { return "sqlite"; }
    void Create(bool exclusive) override {
        std::filesystem::remove(path_);
        std::filesystem::remove(path_ + "-journal");
        Open(exclusive);
        Exec("CREATE TABLE t(k BLOB PRIMARY KEY, v BLOB) WITHOUT ROWID");
    }
    void Open(bool exclusive) override {
        if (sqlite3_open(path_.c_str(), &db_) != SQLITE_OK)
            Die("sqlite3_open", 0);
        sqlite3_busy_timeout(db_, 60000);
        Exec("PRAGMA synchronous=OFF");
        if (exclusive)
            Exec("PRAGMA locking_mode=EXCLUSIVE");
        ready_ = false;
    }
    void Close() override {
        for (sqlite3_stmt *s : {insert_, select_, update_, delete_, scan_})
            sqlite3_finalize(s);
        insert_ = select_ = update_ = delete_ = scan_ = nullptr;
        sqlite3_close(db_);
        db_ = nullptr;
    }
    void Insert(const uint8_t *rec) override {
        Prepare();
        sqlite3_bind_blob(insert_, 1, rec, kKey, SQLITE_STATIC);
        sqlite3_bind_blob(insert_, 2, rec + kKey, kRecord - kKey, SQLITE_STATIC);
        Step(insert_, "insert");
    }
    bool Read(uint64_t key, uint8_t *rec) override {
        Prepare();
        uint8_t k[kKey];
        PutKey(k, key);
        sqlite3_bind_blob(select_, 1, k, kKey, SQLITE_STATIC);
        const bool found = sqlite3_step(select_) == SQLITE_ROW;
        if (found) {
            std::memcpy(rec, k, kKey);
            std::memcpy(rec + kKey, sqlite3_column_blob(select_, 0), kRecord - kKey);
        }
        sqlite3_reset(select_);
        return found;
    }
    void Rewrite(const uint8_t *rec) override {
        Prepare();
        sqlite3_bind_blob(update_, 1, rec + kKey, kRecord - kKey, SQLITE_STATIC);
        sqlite3_bind_blob(update_, 2, rec, kKey, SQLITE_STATIC);
        Step(update_, "update");
    }
    void Delete(uint64_t key) override {
        Prepare();
        uint8_t k[kKey];
        PutKey(k, key);
        sqlite3_bind_blob(delete_, 1, k, kKey, SQLITE_STATIC);
        Step(delete_, "delete");
    }
    size_t Scan() override {
        Prepare();
        size_t n = 0;
        uint8_t rec[kRecord];
        while (sqlite3_step(scan_) == SQLITE_ROW) {
            std::memcpy(rec, sqlite3_column_blob(scan_, 0), kKey);
            std::memcpy(rec + kKey, sqlite3_column_blob(scan_, 1), kRecord - kKey);
            ++n;
        }
        sqlite3_reset(scan_);
        return n;
    }

private:
    void Exec(const char *sql) {
        char *error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK)
            Die(sql, 0);
    }
    void Prepare() {
        if (ready_)
            return;
        auto prep = [&](const char *sql, sqlite3_stmt **s) {
            if (sqlite3_prepare_v2(db_, sql, -1, s, nullptr) != SQLITE_OK)
                Die(sql, 0);
        };
        prep("INSERT INTO t(k, v) VALUES(?, ?)", &insert_);
        prep("SELECT v FROM t WHERE k = ?", &select_);
        prep("UPDATE t SET v = ? WHERE k = ?", &update_);
        prep("DELETE FROM t WHERE k = ?", &delete_);
        prep("SELECT k, v FROM t ORDER BY k", &scan_);
        ready_ = true;
    }
    void Step(sqlite3_stmt *s, const char *what) {
        int r = sqlite3_step(s);
        sqlite3_reset(s);
        if (r != SQLITE_DONE)
            Die(what, r);
    }
    std::string path_;
    sqlite3 *db_ = nullptr;
    sqlite3_stmt *insert_ = nullptr, *select_ = nullptr, *update_ = nullptr, *delete_ = nullptr,
                 *scan_ = nullptr;
    bool ready_ = false;
};

class Lmdb : public Engine {
public:
    explicit Lmdb(std::string folder) : path_(folder + "/lmdb") {}
    const char *Name() const override { return "lmdb"; }
    void Create(bool exclusive) override {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directory(path_);
        Open(exclusive);
    }
    void Open(bool exclusive) override {
        Check(mdb_env_create(&env_), "mdb_env_create");
        mdb_env_set_mapsize(env_, size_t{1} << 30);
        // An exclusive store needs no lock table: MDB_NOLOCK, the caller keeps others out.
        const unsigned flags = MDB_NOSYNC | MDB_NOMETASYNC | (exclusive ? MDB_NOLOCK : 0);
        Check(mdb_env_open(env_, path_.c_str(), flags, 0664), "mdb_env_open");
        MDB_txn *txn;
        Check(mdb_txn_begin(env_, nullptr, 0, &txn), "mdb_txn_begin");
        Check(mdb_dbi_open(txn, nullptr, 0, &dbi_), "mdb_dbi_open");
        Check(mdb_txn_commit(txn), "mdb_txn_commit");
        reader_ = nullptr;
    }
    void Close() override {
        if (reader_)
            mdb_txn_abort(reader_);
        reader_ = nullptr;
        mdb_env_close(env_);
        env_ = nullptr;
    }
    void Insert(const uint8_t *rec) override { Put(rec, MDB_NOOVERWRITE); }
    bool Read(uint64_t key, uint8_t *rec) override {
        uint8_t k[kKey];
        PutKey(k, key);
        BeginRead();
        MDB_val mk{kKey, k}, mv;
        const bool found = mdb_get(reader_, dbi_, &mk, &mv) == 0;
        if (found) {
            std::memcpy(rec, k, kKey);
            std::memcpy(rec + kKey, mv.mv_data, kRecord - kKey);
        }
        mdb_txn_reset(reader_);
        return found;
    }
    void Rewrite(const uint8_t *rec) override { Put(rec, 0); }
    void Delete(uint64_t key) override {
        uint8_t k[kKey];
        PutKey(k, key);
        MDB_txn *txn;
        Check(mdb_txn_begin(env_, nullptr, 0, &txn), "mdb_txn_begin");
        MDB_val mk{kKey, k};
        Check(mdb_del(txn, dbi_, &mk, nullptr), "mdb_del");
        Check(mdb_txn_commit(txn), "mdb_txn_commit");
    }
    size_t Scan() override {
        BeginRead();
        MDB_cursor *cursor;
        Check(mdb_cursor_open(reader_, dbi_, &cursor), "mdb_cursor_open");
        MDB_val mk, mv;
        size_t n = 0;
        uint8_t rec[kRecord];
        for (int op = MDB_FIRST; mdb_cursor_get(cursor, &mk, &mv, static_cast<MDB_cursor_op>(op)) == 0;
             op = MDB_NEXT) {
            std::memcpy(rec, mk.mv_data, kKey);
            std::memcpy(rec + kKey, mv.mv_data, kRecord - kKey);
            ++n;
        }
        mdb_cursor_close(cursor);
        mdb_txn_reset(reader_);
        return n;
    }

private:
    static void Check(int r, const char *what) {
        if (r != 0)
            Die(what, r);
    }
    void BeginRead() {
        if (!reader_)
            Check(mdb_txn_begin(env_, nullptr, MDB_RDONLY, &reader_), "mdb_txn_begin");
        else
            Check(mdb_txn_renew(reader_), "mdb_txn_renew");
    }
    void Put(const uint8_t *rec, unsigned flags) {
        MDB_txn *txn;
        Check(mdb_txn_begin(env_, nullptr, 0, &txn), "mdb_txn_begin");
        MDB_val mk{kKey, const_cast<uint8_t *>(rec)}, mv{kRecord - kKey, const_cast<uint8_t *>(rec + kKey)};
        Check(mdb_put(txn, dbi_, &mk, &mv, flags), "mdb_put");
        Check(mdb_txn_commit(txn), "mdb_txn_commit");
    }
    std::string path_;
    MDB_env *env_ = nullptr;
    MDB_dbi dbi_ = 0;
    MDB_txn *reader_ = nullptr;
};

struct Row {
    std::string name;
    std::vector<double> rates; // per engine, operations per second
};

// Runs `ops` operations and gives operations per second.
double Rate(size_t ops, const std::function<void()> &body) {
    auto start = Clock::now();
    body();
    return static_cast<double>(ops) / Seconds(start);
}

// The single-process workloads on one engine, opened shared or exclusive.
std::vector<std::pair<std::string, double>> Workloads(Engine &e, size_t n, bool exclusive) {
    const char *how = exclusive ? "exclusive" : "shared";
    std::vector<std::pair<std::string, double>> out;
    std::mt19937_64 rng(7);
    std::vector<uint64_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = i * 2; // even keys: odd ones are never present
    uint8_t rec[kRecord];
    auto label = [&](const char *what) { return std::string(what) + ", " + how; };

    e.Create(exclusive);
    out.emplace_back(label("load ascending"), Rate(n, [&] {
                         for (uint64_t k : order) {
                             Fill(rec, k, 0);
                             e.Insert(rec);
                         }
                     }));
    e.Close();
    std::shuffle(order.begin(), order.end(), rng);
    e.Create(exclusive);
    out.emplace_back(label("load random"), Rate(n, [&] {
                         for (uint64_t k : order) {
                             Fill(rec, k, 0);
                             e.Insert(rec);
                         }
                     }));
    e.Close();
    e.Open(exclusive);
    std::shuffle(order.begin(), order.end(), rng);
    out.emplace_back(label("point reads"), Rate(n, [&] {
                         for (uint64_t k : order)
                             if (!e.Read(k, rec))
                                 Die("read", static_cast<long>(k));
                     }));
    // Five scans one after the other: one alone is too short to time.
    size_t scanned = 0;
    out.emplace_back(label("full scan (records)"), Rate(5 * n, [&] {
                         for (int pass = 0; pass < 5; ++pass)
                             if ((scanned = e.Scan()) != n)
                                 Die("scan count", static_cast<long>(scanned));
                     }));
    e.Cluster();
    out.emplace_back(label("full scan after isam's iscluster"), Rate(5 * n, [&] {
                         for (int pass = 0; pass < 5; ++pass)
                             if ((scanned = e.Scan()) != n)
                                 Die("scan count", static_cast<long>(scanned));
                     }));
    std::shuffle(order.begin(), order.end(), rng);
    const size_t half = n / 2;
    out.emplace_back(label("random rewrites"), Rate(half, [&] {
                         for (size_t i = 0; i < half; ++i) {
                             Fill(rec, order[i], 1);
                             e.Rewrite(rec);
                         }
                     }));
    std::shuffle(order.begin(), order.end(), rng);
    const size_t quarter = n / 4;
    out.emplace_back(label("delete + re-insert (pairs)"), Rate(quarter, [&] {
                         for (size_t i = 0; i < quarter; ++i) {
                             e.Delete(order[i]);
                             Fill(rec, order[i], 2);
                             e.Insert(rec);
                         }
                     }));
    e.Close();
    return out;
}

// P processes on shared opens, each doing `each` operations: 9 point reads to 1 rewrite.
double ReadMostly(const std::function<std::unique_ptr<Engine>()> &make, size_t n, int processes, size_t each) {
    int go[2];
    if (pipe(go) != 0)
        Die("pipe", errno);
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        pid_t pid = fork();
        if (pid == 0) {
            close(go[1]);
            std::unique_ptr<Engine> e = make();
            e->Open(false);
            char c;
            if (read(go[0], &c, 1) < 0)
                _exit(2);
            std::mt19937_64 rng(static_cast<uint64_t>(p) + 11);
            uint8_t rec[kRecord];
            for (size_t i = 0; i < each; ++i) {
                const uint64_t k = (rng() % n) * 2;
                if (i % 10 == 9) {
                    Fill(rec, k, static_cast<uint32_t>(i));
                    e->Rewrite(rec);
                } else if (!e->Read(k, rec)) {
                    _exit(3);
                }
            }
            e->Close();
            _exit(0);
        }
        children.push_back(pid);
    }
    close(go[0]);
    usleep(200 * 1000); // every process has opened
    auto start = Clock::now();
    close(go[1]);
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            Die("read-mostly process", status);
    }
    return static_cast<double>(each) * processes / Seconds(start);
}

} // namespace

const char kUsage[] = R"(usage: bench_isam [RECORDS [FOLDER [ENGINE]]]
Runs the record engine, SQLite and LMDB on the same workloads, one after the other, and
prints a table of operations per second with the engine's ratio to each peer.
  RECORDS  records of 148 bytes with an 8-byte key, 1000 to 100000000 (default 100000)
  FOLDER   an existing folder to work in (default: a scratch folder under TMPDIR, removed
           at the end)
  ENGINE   isam, sqlite or lmdb: that engine alone in every column, for a profiler
)";

int main(int argc, char **argv) {
    if (bench::HelpAsked(argc, argv, kUsage))
        return 0;
    if (argc > 4) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    size_t n = 100000;
    if (argc > 1 && !toolio::ParseNumber(argv[1], 1000, 100000000, n))
        return toolio::Fail("bench_isam", toolio::RangeError("RECORDS", 1000, 100000000, argv[1]), 2);
    if (argc > 3 && std::strcmp(argv[3], "isam") != 0 && std::strcmp(argv[3], "sqlite") != 0 &&
        std::strcmp(argv[3], "lmdb") != 0)
        return toolio::Fail("bench_isam", std::string("ENGINE is isam, sqlite or lmdb, not '") + argv[3] + "'", 2);
    std::string folder;
    std::unique_ptr<bench::ScratchFolder> scratch;
    if (argc > 2) {
        folder = argv[2];
        if (!std::filesystem::is_directory(folder))
            return toolio::Fail("bench_isam", "the folder " + folder + " does not exist", 2);
    } else {
        scratch = std::make_unique<bench::ScratchFolder>("bench-isam");
        if (!scratch->Made())
            Die("mkdtemp", errno);
        folder = scratch->Path();
    }
    std::printf("Record stores side by side: %zu records of %d bytes, %d-byte key, in %s\n", n, kRecord,
                kKey, folder.c_str());
    std::printf("Durability is off everywhere: isam writes without fsync (as always), SQLite runs with\n"
                "synchronous=OFF (rollback journal, WITHOUT ROWID table), LMDB with MDB_NOSYNC |\n"
                "MDB_NOMETASYNC. Every insert, rewrite, delete and point read is its own call or\n"
                "transaction; a full scan is one cursor walk (isam: isread next, call after call).\n"
                "Exclusive: isam ISEXCLLOCK, SQLite locking_mode=EXCLUSIVE, LMDB MDB_NOLOCK.\n\n");
    std::vector<std::function<std::unique_ptr<Engine>()>> makers = {
        [&] { return std::unique_ptr<Engine>(new Isam(folder)); },
        [&] { return std::unique_ptr<Engine>(new Sqlite(folder)); },
        [&] { return std::unique_ptr<Engine>(new Lmdb(folder)); },
    };
    if (argc > 3) {
        const std::string only = argv[3];
        const int keep = only == "isam" ? 0 : only == "sqlite" ? 1 : 2;
        auto chosen = makers[keep];
        makers.assign(3, chosen);
    }
    std::vector<Row> rows;
    for (bool exclusive : {true, false}) {
        std::vector<std::vector<std::pair<std::string, double>>> results;
        for (auto &make : makers) {
            std::unique_ptr<Engine> e = make();
            results.push_back(Workloads(*e, n, exclusive));
        }
        for (size_t w = 0; w < results[0].size(); ++w) {
            Row row{results[0][w].first, {}};
            for (auto &r : results)
                row.rates.push_back(r[w].second);
            rows.push_back(row);
        }
    }
    // The read-mostly mix over the store each engine left behind (shared opens).
    const size_t each = std::max<size_t>(n / 2, 1000);
    for (int p : {1, 2, 4, 8}) {
        Row row{"read-mostly 9:1, " + std::to_string(p) + " process" + (p > 1 ? "es" : ""), {}};
        for (auto &make : makers)
            row.rates.push_back(ReadMostly(make, n, p, each));
        rows.push_back(row);
    }
    std::printf("%-46s %12s %12s %12s %10s %10s\n", "workload (operations/s)", "isam", "sqlite", "lmdb",
                "isam/sql", "isam/lmdb");
    for (const Row &r : rows)
        std::printf("%-46s %12.0f %12.0f %12.0f %10.2f %10.2f\n", r.name.c_str(), r.rates[0], r.rates[1],
                    r.rates[2], r.rates[0] / r.rates[1], r.rates[0] / r.rates[2]);
    return 0;
}
