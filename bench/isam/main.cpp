// The record engine beside SQLite and LMDB on the same workloads, in the same folder, in one
// run: 148-byte records with an 8-byte key, at 100000 and at 1000000 records. Each peer runs in
// the mode that matches the engine's open: on exclusive opens SQLite keeps its rollback journal
// under locking_mode=EXCLUSIVE and LMDB runs without its lock table; on shared opens SQLite runs
// in WAL mode. The engines take turns workload by workload; every figure is the median of three
// timed runs, with the processor time of an operation beside it.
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
#include <spawn.h>
#include <sys/resource.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// Compares three record stores behind one Engine interface. main settles the sizes and the folder,
// and RunSize makes the engines and passes them through Workloads twice, exclusive and then
// shared. Turns collects the timed Samples into Rows, which Print reduces to medians. The stores
// on disk are the shared state: the second load in Workloads must leave all n records behind,
// because the later workloads and ReadMostly draw keys from the full set. ReadMostly starts this
// same program again, and main sends those processes to MixChild.
constexpr int kRecord = 148;
// The key is the first 8 bytes of the record. isam stores the record whole, while SQLite and LMDB
// take the key and the remaining 140 bytes apart and put them together again when reading.
constexpr int kKey = 8;
// SQLite's page cache matches the engine's node cache (64 MB), and it reads its file through a
// mapping as the engine does.
constexpr const char *kSqliteCache = "PRAGMA cache_size=-65536; PRAGMA mmap_size=4294967296";
// Wording of kSqliteCache for the printed heading; change the two together. A negative cache_size
// counts KiB, so -65536 is 64 MB.
constexpr const char *kSqliteCacheText = "a 64 MB page cache (cache_size=-65536) over\na mapping of its file (mmap_size=4 GB)";

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Leaves through std::exit, which runs the exit handler that removes the scratch folder but no
// destructors of local objects.
[[noreturn]] void Die(const char *what, long code) {
    std::fprintf(stderr, "bench_isam: %s failed (%ld)\n", what, code);
    std::exit(1);
}

// Keys are numbers stored big-endian, so byte order is numeric order in every engine.
void PutKey(uint8_t *p, uint64_t k) {
    // Fills from the last byte backwards, taking the low byte of k each time: 258 becomes six zero
    // bytes, then 1 and 2.
    for (int i = kKey - 1; i >= 0; --i, k >>= 8)
        p[i] = static_cast<uint8_t>(k);
}

// The bytes after the key are letters that follow from key, version and position, so another
// version rewrites the record with different content: byte 8 of key 10 is 's' in version 0 (18 %
// 26) and 't' in version 1.
void Fill(uint8_t *rec, uint64_t key, uint32_t version) {
    PutKey(rec, key);
    for (int i = kKey; i < kRecord; ++i)
        rec[i] = static_cast<uint8_t>('a' + (key + version + static_cast<uint64_t>(i)) % 26);
}

// One engine under test; every operation is its own transaction (or call).
class Engine {
public:
    explicit Engine(std::string folder) : folder_(std::move(folder)) {}
    virtual ~Engine() = default;
    virtual const char *Name() const = 0;
    // ReadMostly hands this folder to the processes it starts, which build their own Engine on the
    // same files.
    const std::string &Folder() const { return folder_; }
    virtual void Create(bool exclusive) = 0; // a fresh, empty store, opened
    virtual void Open(bool exclusive) = 0;   // the existing store
    virtual void Close() = 0;
    virtual void Insert(const uint8_t *rec) = 0;
    virtual bool Read(uint64_t key, uint8_t *rec) = 0;
    virtual void Rewrite(const uint8_t *rec) = 0;
    // The key must be present: isam and LMDB end the program when it is not, while SQLite's
    // statement then deletes no row and succeeds.
    virtual void Delete(uint64_t key) = 0;
    virtual size_t Scan() = 0; // every record in key order; returns the count
    // The first `count` records in key order, one call (statement, transaction) per record.
    virtual size_t ScanByCalls(size_t count) = 0;
    // Rewrites the store in key order where the engine keeps records apart from the key order
    // (isam: iscluster); the others keep them in key order already and do nothing.
    virtual void Cluster() {}
    // Inserts that build a store before the timed work: in one transaction where the engine
    // has them (isam: on an exclusive open).
    virtual void BeginBulk() {}
    // Ends what BeginBulk began. Afterwards the store must be open as Create left it, since the
    // timed inserts follow directly.
    virtual void EndBulk() {}

private:
    std::string folder_;
};

class Isam : public Engine {
public:
    explicit Isam(const std::string &folder) : Engine(folder), base_(folder + "/isam") {}
    const char *Name() const override { return "isam"; }
    void Create(bool exclusive) override {
        // The result is ignored because on a first run there is nothing to erase.
        iserase(base_.c_str());
        KeyDescription key{};
        key.partCount = 1;
        // One part at offset 0, compared as characters, which matches the big-endian keys of
        // PutKey. Cluster must describe the same key.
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
    // Keeps the mode of the present open for EndBulk to restore, and closes first, since an
    // exclusive open cannot stand beside another open of the same file.
    void BeginBulk() override {
        isgetmode(fd_, &bulkMode_);
        isclose(fd_);
        Open(true);
    }
    void EndBulk() override {
        isclose(fd_);
        fd_ = isopen(base_.c_str(), bulkMode_);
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
    // buf_ serves both ways: it carries the key in and the found record out. Any failure of isread
    // counts as not found, and the callers treat that as fatal.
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
        // The first call positions on the lowest key and the following ones step on. An error ends
        // the loop just as the end of the file does; the caller notices it by comparing the count.
        for (int mode = ISFIRST; isread(fd_, buf_, mode) == 0; mode = ISNEXT)
            ++n;
        return n;
    }
    size_t ScanByCalls(size_t count) override {
        size_t n = 0;
        for (int mode = ISFIRST; n < count && isread(fd_, buf_, mode) == 0; mode = ISNEXT)
            ++n;
        return n;
    }
    // iscluster needs the exclusive open and returns a new descriptor for the rewritten file,
    // which replaces fd_. The store is then reopened in the mode it had before, so the workloads
    // that follow run under the same locking.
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
    int bulkMode_ = 0;
    char buf_[kRecord];
};

class Sqlite : public Engine {
public:
    explicit Sqlite(const std::string &folder) : Engine(folder), path_(folder + "/sqlite.db") {}
    const char *Name() const override { return "sqlite"; }
    void Create(bool exclusive) override {
        // The side files go too, because SQLite would take a leftover journal or write-ahead log
        // as belonging to the new database. Removing a file that does not exist is no error.
        for (const char *suffix : {"", "-journal", "-wal", "-shm"})
            std::filesystem::remove(path_ + suffix);
        Open(exclusive);
        // WITHOUT ROWID keeps the rows in the primary key's own tree, so a lookup needs one
        // descent and a scan by key needs no sorting.
        Exec("CREATE TABLE t(k BLOB PRIMARY KEY, v BLOB) WITHOUT ROWID");
    }
    void Open(bool exclusive) override {
        if (sqlite3_open(path_.c_str(), &db_) != SQLITE_OK)
            Die("sqlite3_open", 0);
        // In the shared mix several processes write to one database; a process that finds it
        // locked waits up to 60 seconds instead of failing at once.
        sqlite3_busy_timeout(db_, 60000);
        Exec("PRAGMA synchronous=OFF");
        Exec(kSqliteCache);
        Exec(exclusive ? "PRAGMA journal_mode=DELETE" : "PRAGMA journal_mode=WAL");
        if (exclusive)
            Exec("PRAGMA locking_mode=EXCLUSIVE");
        // Statements belong to one connection, so the next operation has to prepare them again.
        ready_ = false;
    }
    void Close() override {
        // Finalized before the close, because sqlite3_close refuses while statements are left.
        // Finalizing a null statement does nothing, so this also works when Prepare never ran.
        for (sqlite3_stmt *s : {insert_, select_, update_, delete_, scan_, after_})
            sqlite3_finalize(s);
        insert_ = select_ = update_ = delete_ = scan_ = after_ = nullptr;
        sqlite3_close(db_);
        db_ = nullptr;
    }
    void Insert(const uint8_t *rec) override {
        Prepare();
        // SQLITE_STATIC makes SQLite use the caller's bytes without a copy. They need to last only
        // until Step has run the statement, and the next call binds afresh.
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
            // The column's memory belongs to the statement and is valid only until the reset
            // below, so it is copied first. The reset also ends the read transaction.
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
            // Each row is copied out, so the scan pays for delivering the record, as isam's read
            // into buf_ does.
            std::memcpy(rec, sqlite3_column_blob(scan_, 0), kKey);
            std::memcpy(rec + kKey, sqlite3_column_blob(scan_, 1), kRecord - kKey);
            ++n;
        }
        sqlite3_reset(scan_);
        return n;
    }
    // Until COMMIT the inserts share this transaction; without it each would be a transaction of
    // its own.
    void BeginBulk() override { Exec("BEGIN"); }
    void EndBulk() override { Exec("COMMIT"); }
    size_t ScanByCalls(size_t count) override {
        Prepare();
        size_t n = 0;
        uint8_t rec[kRecord] = {}; // the key before the first is empty
        int keyLength = 0;
        for (; n < count; ++n) {
            // A zero-length blob sorts before every key, so the first call finds the lowest
            // record. The pointer must not be null even then: SQLite would bind NULL, and no key
            // compares greater than NULL. SQLITE_TRANSIENT takes a copy because rec is overwritten
            // below while the statement is still active.
            sqlite3_bind_blob(after_, 1, rec, keyLength, SQLITE_TRANSIENT);
            if (sqlite3_step(after_) != SQLITE_ROW) {
                sqlite3_reset(after_);
                break;
            }
            keyLength = sqlite3_column_bytes(after_, 0);
            std::memcpy(rec, sqlite3_column_blob(after_, 0), kKey);
            std::memcpy(rec + kKey, sqlite3_column_blob(after_, 1), kRecord - kKey);
            sqlite3_reset(after_);
        }
        return n;
    }

private:
    void Exec(const char *sql) {
        char *error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK)
            Die(sql, 0);
    }
    // Prepares on first use rather than in Open, because Create opens the database before its
    // table exists and a statement naming the table could not be compiled yet.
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
        prep("SELECT k, v FROM t WHERE k > ? ORDER BY k LIMIT 1", &after_);
        ready_ = true;
    }
    // The result is kept before the reset, and the reset comes before the check. A statement that
    // was not reset would refuse the bindings of the next call.
    void Step(sqlite3_stmt *s, const char *what) {
        int r = sqlite3_step(s);
        sqlite3_reset(s);
        if (r != SQLITE_DONE)
            Die(what, r);
    }
    std::string path_;
    sqlite3 *db_ = nullptr;
    sqlite3_stmt *insert_ = nullptr, *select_ = nullptr, *update_ = nullptr, *delete_ = nullptr,
                 *scan_ = nullptr, *after_ = nullptr;
    bool ready_ = false;
};

class Lmdb : public Engine {
public:
    explicit Lmdb(const std::string &folder) : Engine(folder), path_(folder + "/lmdb") {}
    const char *Name() const override { return "lmdb"; }
    void Create(bool exclusive) override {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directory(path_);
        Open(exclusive);
    }
    void Open(bool exclusive) override {
        Check(mdb_env_create(&env_), "mdb_env_create");
        // The map size limits how large the store can grow and is set between creating and opening
        // the environment. The size_t keeps the shift from overflowing an int: 4 << 30 is 4 GB.
        mdb_env_set_mapsize(env_, size_t{4} << 30);
        // An exclusive store needs no lock table: MDB_NOLOCK, the caller keeps others out.
        const unsigned flags = MDB_NOSYNC | MDB_NOMETASYNC | (exclusive ? MDB_NOLOCK : 0);
        Check(mdb_env_open(env_, path_.c_str(), flags, 0664), "mdb_env_open");
        MDB_txn *txn;
        // Opening the database handle needs a transaction, and once this one is committed the
        // handle can be used by all later ones. The null name selects the environment's main
        // database.
        Check(mdb_txn_begin(env_, nullptr, 0, &txn), "mdb_txn_begin");
        Check(mdb_dbi_open(txn, nullptr, 0, &dbi_), "mdb_dbi_open");
        Check(mdb_txn_commit(txn), "mdb_txn_commit");
        reader_ = nullptr;
    }
    void Close() override {
        // The read transaction is kept between operations, so it has to be ended here: LMDB
        // requires all transactions to be finished before the environment is closed.
        if (reader_)
            mdb_txn_abort(reader_);
        reader_ = nullptr;
        mdb_env_close(env_);
        env_ = nullptr;
    }
    // With MDB_NOOVERWRITE an existing key is an error instead of being replaced, so an insert
    // cannot quietly turn into a rewrite.
    void Insert(const uint8_t *rec) override { Put(rec, MDB_NOOVERWRITE); }
    bool Read(uint64_t key, uint8_t *rec) override {
        uint8_t k[kKey];
        PutKey(k, key);
        BeginRead();
        MDB_val mk{kKey, k}, mv;
        const bool found = mdb_get(reader_, dbi_, &mk, &mv) == 0;
        if (found) {
            std::memcpy(rec, k, kKey);
            // mv points into LMDB's mapping and is valid only while the transaction lasts, hence
            // the copy before the reset.
            std::memcpy(rec + kKey, mv.mv_data, kRecord - kKey);
        }
        // Resetting gives up the snapshot but keeps the handle for BeginRead to renew. A snapshot
        // held on to would stop writers from reusing freed pages.
        mdb_txn_reset(reader_);
        return found;
    }
    // Without flags the put would also insert a missing key. The workloads rewrite only keys that
    // are present.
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
    size_t ScanByCalls(size_t count) override {
        uint8_t rec[kRecord];
        size_t n = 0;
        for (; n < count; ++n) {
            BeginRead();
            MDB_cursor *cursor;
            Check(mdb_cursor_open(reader_, dbi_, &cursor), "mdb_cursor_open");
            MDB_val mk{kKey, rec}, mv;
            int r;
            // MDB_FIRST ignores the key passed in, so rec may still be unset on the first call.
            if (n == 0) {
                r = mdb_cursor_get(cursor, &mk, &mv, MDB_FIRST);
            } else {
                // MDB_SET_RANGE finds the first key not below the last one read. With keys 0, 2
                // and 4 and 2 just read, it lands on 2 again and MDB_NEXT moves on to 4; had 2
                // been deleted, it would land on 4 and stay there.
                r = mdb_cursor_get(cursor, &mk, &mv, MDB_SET_RANGE);
                if (r == 0 && mk.mv_size == kKey && std::memcmp(mk.mv_data, rec, kKey) == 0)
                    r = mdb_cursor_get(cursor, &mk, &mv, MDB_NEXT);
            }
            if (r == 0) {
                std::memcpy(rec, mk.mv_data, kKey);
                std::memcpy(rec + kKey, mv.mv_data, kRecord - kKey);
            }
            mdb_cursor_close(cursor);
            mdb_txn_reset(reader_);
            // Tested only after the cursor is closed and the transaction reset, so the end of the
            // data leaves nothing open.
            if (r != 0)
                break;
        }
        return n;
    }

private:
    static void Check(int r, const char *what) {
        if (r != 0)
            Die(what, r);
    }
    // The first read creates the transaction and later ones renew it, which is cheaper. Renewing
    // works only on a reset transaction, so each reading method must reset it before it returns.
    void BeginRead() {
        if (!reader_)
            Check(mdb_txn_begin(env_, nullptr, MDB_RDONLY, &reader_), "mdb_txn_begin");
        else
            Check(mdb_txn_renew(reader_), "mdb_txn_renew");
    }
    void Put(const uint8_t *rec, unsigned flags) {
        MDB_txn *txn = bulk_;
        if (!txn)
            Check(mdb_txn_begin(env_, nullptr, 0, &txn), "mdb_txn_begin");
        // MDB_val has no const pointer, hence the casts; mdb_put only reads the bytes.
        MDB_val mk{kKey, const_cast<uint8_t *>(rec)}, mv{kRecord - kKey, const_cast<uint8_t *>(rec + kKey)};
        Check(mdb_put(txn, dbi_, &mk, &mv, flags), "mdb_put");
        if (!bulk_)
            Check(mdb_txn_commit(txn), "mdb_txn_commit");
    }

public:
    void BeginBulk() override { Check(mdb_txn_begin(env_, nullptr, 0, &bulk_), "mdb_txn_begin"); }
    void EndBulk() override {
        Check(mdb_txn_commit(bulk_), "mdb_txn_commit");
        bulk_ = nullptr;
    }

private:
    // The open bulk transaction, or null. While it is set Put joins it and leaves the commit to
    // EndBulk. Delete starts a write transaction of its own and must not be called then, as LMDB
    // allows one writer at a time.
    MDB_txn *bulk_ = nullptr;
    std::string path_;
    MDB_env *env_ = nullptr;
    MDB_dbi dbi_ = 0;
    MDB_txn *reader_ = nullptr;
};

// The order is a contract: MakeEngine and EngineIndex use these positions, and the headings of
// Print expect isam first, then sqlite and lmdb.
const char *const kEngineNames[] = {"isam", "sqlite", "lmdb"};

std::unique_ptr<Engine> MakeEngine(int which, const std::string &folder) {
    if (which == 0)
        return std::make_unique<Isam>(folder);
    if (which == 1)
        return std::make_unique<Sqlite>(folder);
    return std::make_unique<Lmdb>(folder);
}

int EngineIndex(const char *name) {
    for (int which = 0; which < 3; ++which)
        if (std::strcmp(name, kEngineNames[which]) == 0)
            return which;
    return -1;
}

// A timed run: wall seconds and processor seconds (this process's, or its children's).
struct Sample {
    double wall = 0, cpu = 0;
    size_t ops = 0;
};

double CpuSeconds(int who) {
    struct rusage u {};
    getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The processor time is read outside the wall interval: first before the start, and last after
// Seconds, since a braced list is evaluated from left to right. With RUSAGE_CHILDREN a child
// counts only once it has been waited for, so the body must wait for its processes.
Sample Time(size_t ops, const std::function<void()> &body, int who = RUSAGE_SELF) {
    const double cpu = CpuSeconds(who);
    const auto start = Clock::now();
    body();
    return Sample{Seconds(start), CpuSeconds(who) - cpu, ops};
}

struct Row {
    std::string name;
    std::vector<std::vector<Sample>> runs; // per engine, the timed runs
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
double Rate(const std::vector<Sample> &runs) {
    std::vector<double> r;
    for (const Sample &s : runs)
        r.push_back(static_cast<double>(s.ops) / s.wall);
    return Median(r);
}
// This median is taken apart from that of Rate, so the two figures of a row may come from
// different runs.
double CpuMicros(const std::vector<Sample> &runs) {
    std::vector<double> r;
    for (const Sample &s : runs)
        r.push_back(s.cpu * 1e6 / static_cast<double>(s.ops));
    return Median(r);
}

// Also the number of parts a timed load is split into, and of the key ranges the delete workload
// uses up; those take at most n / 4 keys a round, so more than 4 rounds would run past the end of
// order.
constexpr int kRounds = 3;
// Operations a timed run does at most, so that one size runs in a few minutes.
constexpr size_t kAscending = 150000, kRandom = 60000, kReads = 100000, kRewrites = 20000, kPairs = 10000,
                 kCallScan = 50000, kMixEach = 10000;

using Engines = std::vector<std::unique_ptr<Engine>>;

// One row: the engines take turns, round after round.
Row Turns(const std::string &name, Engines &engines, const std::function<Sample(Engine &, int round)> &run) {
    // All engines do a round before any starts the next, so a slow spell of the machine falls on
    // all of them rather than on one. Work that varies should depend on the round only, so that
    // they get equal tasks.
    Row row{name, std::vector<std::vector<Sample>>(engines.size())};
    for (int round = 0; round < kRounds; ++round)
        for (size_t e = 0; e < engines.size(); ++e)
            row.runs[e].push_back(run(*engines[e], round));
    return row;
}

// The single-process workloads, every engine opened shared or exclusive.
void Workloads(Engines &engines, size_t n, bool exclusive, std::vector<Row> &rows) {
    const char *how = exclusive ? "exclusive" : "shared";
    auto label = [&](const char *what) { return std::string(what) + ", " + how; };
    // A fixed seed gives the same key order on every start of the program.
    std::mt19937_64 rng(7);
    std::vector<uint64_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = i * 2; // even keys: odd ones are never present
    uint8_t rec[kRecord];
    // A load is timed in thirds of its last `timed` inserts, the earlier ones made in bulk
    // (or left out, when `whole` is false): the median third is its figure.
    auto load = [&](const std::string &what, size_t timed, bool whole) {
        timed = std::min(n, timed);
        // For a million records loaded at random, 940000 go in untimed and the rounds time 20000
        // each. Ascending, whole is false: nothing goes in first and the store ends with 150000
        // records.
        const size_t first = whole ? n - timed : 0;
        for (auto &e : engines) {
            e->Create(exclusive);
            e->BeginBulk();
            for (size_t i = 0; i < first; ++i) {
                Fill(rec, order[i], 0);
                e->Insert(rec);
            }
            e->EndBulk();
        }
        rows.push_back(Turns(label(what.c_str()), engines, [&](Engine &e, int round) {
            // Multiplying before dividing loses no record to rounding: 100000 inserts split at
            // 33333 and 66666, and the last part ends exactly at 100000.
            const size_t from = first + timed * static_cast<size_t>(round) / kRounds,
                         to = first + timed * static_cast<size_t>(round + 1) / kRounds;
            return Time(to - from, [&] {
                for (size_t i = from; i < to; ++i) {
                    Fill(rec, order[i], 0);
                    e.Insert(rec);
                }
            });
        }));
        for (auto &e : engines)
            e->Close();
    };
    const std::string ascending = std::to_string(std::min(n, kAscending)),
                      random = std::to_string(std::min(n, kRandom));
    load(n > kAscending ? "load ascending, first " + ascending : "load ascending", kAscending, false);
    std::shuffle(order.begin(), order.end(), rng);
    // Must be the last load and a whole one: it leaves every even key from 0 to 2(n - 1) in the
    // store, which all that follows relies on.
    load(n > kRandom ? "load random, last " + random : "load random", kRandom, true);
    for (auto &e : engines)
        e->Open(exclusive);
    const size_t reads = std::min(n, kReads);
    rows.push_back(Turns(label("point reads"), engines, [&](Engine &e, int round) {
        // Seeded by the round, so each engine reads the same keys in it. They are drawn before the
        // clock starts, which keeps the generator out of the figure.
        std::mt19937_64 r(static_cast<uint64_t>(round) + 1);
        std::vector<uint64_t> keys(reads);
        for (uint64_t &k : keys)
            k = (r() % n) * 2;
        return Time(reads, [&] {
            for (uint64_t k : keys)
                if (!e.Read(k, rec))
                    Die("read", static_cast<long>(k));
        });
    }));
    // Whole scans, enough of them in a run to time.
    const size_t passes = std::max<size_t>(1, 500000 / n);
    // A pass over 100000 records repeats 5 times, one over 1000000 runs once. The operations are
    // records, not passes, and a scan of the wrong length ends the program.
    auto scans = [&](const char *what) {
        rows.push_back(Turns(label(what), engines, [&](Engine &e, int) {
            return Time(passes * n, [&] {
                for (size_t pass = 0; pass < passes; ++pass)
                    if (size_t got = e.Scan(); got != n)
                        Die("scan count", static_cast<long>(got));
            });
        }));
    };
    scans("full scan (records)");
    const size_t byCalls = std::min(n, kCallScan);
    rows.push_back(Turns(label("scan, one call per record"), engines, [&](Engine &e, int) {
        return Time(byCalls, [&] {
            if (size_t got = e.ScanByCalls(byCalls); got != byCalls)
                Die("scan count", static_cast<long>(got));
        });
    }));
    // Runs untimed between two equal scan rows, so their difference shows what the rewrite in key
    // order brings.
    for (auto &e : engines)
        e->Cluster();
    scans("full scan after isam's iscluster");
    const size_t rewrites = std::min(n, kRewrites);
    rows.push_back(Turns(label("random rewrites"), engines, [&](Engine &e, int round) {
        std::mt19937_64 r(static_cast<uint64_t>(round) + 11);
        return Time(rewrites, [&] {
            for (size_t i = 0; i < rewrites; ++i) {
                // Version round + 1 differs from the loaded version 0 and from the round before,
                // so the stored bytes really change.
                Fill(rec, (r() % n) * 2, static_cast<uint32_t>(round + 1));
                e.Rewrite(rec);
            }
        });
    }));
    const size_t pairs = std::min(n / 4, kPairs);
    std::shuffle(order.begin(), order.end(), rng);
    rows.push_back(Turns(label("delete + re-insert (pairs)"), engines, [&](Engine &e, int round) {
        // Each round takes its own stretch of the shuffled keys, so none is deleted twice. With
        // 1000 records a round has 250 pairs and the three use positions 0 to 749. Every key goes
        // back in at once, which keeps the store complete for the mix.
        const size_t from = pairs * static_cast<size_t>(round);
        return Time(pairs, [&] {
            for (size_t i = from; i < from + pairs; ++i) {
                e.Delete(order[i]);
                Fill(rec, order[i], 2);
                e.Insert(rec);
            }
        });
    }));
    for (auto &e : engines)
        e->Close();
}

// One process of the read-mostly mix: opens the store shared, says so on `ready`, waits for
// `go` to close, then does `each` operations: 9 point reads to 1 rewrite.
int MixChild(Engine &engine, size_t n, size_t each, uint64_t seed, int go, int ready) {
    engine.Open(false);
    char c = 1;
    const bool told = write(ready, &c, 1) == 1;
    close(ready); // a process that never says so ends the wait for all
    // The parent never writes to go. Closing its end makes this read return 0, which is the start
    // signal, so only a negative result is a failure.
    if (!told || read(go, &c, 1) < 0)
        return 2;
    std::mt19937_64 rng(seed);
    uint8_t rec[kRecord];
    for (size_t i = 0; i < each; ++i) {
        const uint64_t k = (rng() % n) * 2;
        // The last of every ten operations is the rewrite: 10000 operations make 9000 reads and
        // 1000 rewrites.
        if (i % 10 == 9) {
            Fill(rec, k, static_cast<uint32_t>(i));
            engine.Rewrite(rec);
        } else if (!engine.Read(k, rec)) {
            return 3;
        }
    }
    engine.Close();
    return 0;
}

// P processes on shared opens, each doing `each` operations. Each is this program started
// afresh, as a real client is: a forked copy would inherit this process's heap, and every
// page it then wrote to would first be copied.
Sample ReadMostly(Engine &engine, size_t n, int processes, size_t each, int round) {
    int go[2], ready[2];
    if (pipe(go) != 0 || pipe(ready) != 0)
        Die("pipe", errno);
    const std::string count = std::to_string(n), ops = std::to_string(each), goFd = std::to_string(go[0]),
                      readyFd = std::to_string(ready[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The children must not hold the parent's ends: a child that kept the write end of go would
    // never see it close and would wait forever.
    posix_spawn_file_actions_addclose(&actions, go[1]);
    posix_spawn_file_actions_addclose(&actions, ready[0]);
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        // Distinct for each process and round: process 0 gets 11 to 13, process 1 gets 18 to 20.
        // Every engine sees the same seeds.
        const std::string seed = std::to_string(p * 7 + round + 11);
        // Nine arguments with the program name, in the order in which main reads them for
        // --mix-child; change both places together.
        const char *argv[] = {"bench_isam", "--mix-child", engine.Name(),  engine.Folder().c_str(), count.c_str(),
                              ops.c_str(),  seed.c_str(),  goFd.c_str(),   readyFd.c_str(),         nullptr};
        pid_t pid = 0;
        // Starts the running program itself, wherever it was called from. posix_spawn returns its
        // error number instead of setting errno.
        if (const int e = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, const_cast<char **>(argv), environ))
            Die("posix_spawn", e);
        children.push_back(pid);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(go[0]);
    // The parent gives up its own write end, so that the reads below see the end of the pipe, and
    // do not block, if a child dies before reporting.
    close(ready[1]);
    for (int p = 0; p < processes; ++p) { // every process has opened
        char c;
        if (read(ready[0], &c, 1) != 1)
            Die("read-mostly process start", p);
    }
    close(ready[0]);
    usleep(100 * 1000); // as before: the work starts together, a while after the last open
    // Closing go releases all processes at once, and the wall time runs until the last has ended.
    // The operations are those of all together: 8 processes with 10000 each make 80000. The
    // processor time of a child covers its whole life, including its start and its opening of the
    // store.
    return Time(each * static_cast<size_t>(processes), [&] {
        close(go[1]);
        for (pid_t pid : children) {
            int status = 0;
            waitpid(pid, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                Die("read-mostly process", status);
        }
    }, RUSAGE_CHILDREN);
}

void Print(const std::vector<Row> &rows, const std::vector<std::string> &names) {
    std::printf("%-44s %10s %10s %10s %8s %8s   %s\n", "workload (operations/s; cpu us/op)", names[0].c_str(),
                names[1].c_str(), names[2].c_str(), "isam/sql", "isam/lmdb", "cpu: isam sqlite lmdb");
    for (const Row &r : rows) {
        // The ratios divide isam's rate by the peer's, so above 1 isam is faster: 300000 against
        // 200000 gives 1.50.
        const double a = Rate(r.runs[0]), b = Rate(r.runs[1]), c = Rate(r.runs[2]);
        std::printf("%-44s %10.0f %10.0f %10.0f %8.2f %8.2f   %6.2f %6.2f %6.2f\n", r.name.c_str(), a, b, c, a / b,
                    a / c, CpuMicros(r.runs[0]), CpuMicros(r.runs[1]), CpuMicros(r.runs[2]));
    }
    std::fflush(stdout);
}

void RunSize(size_t n, const std::string &folder, const char *only) {
    const int chosen = only ? EngineIndex(only) : -1;
    Engines engines;
    std::vector<std::string> names;
    for (int which = 0; which < 3; ++which) {
        std::string where = folder;
        // Three engines of one kind would use the same file names, so they get the subfolders 0, 1
        // and 2. Different kinds have different names and share the folder.
        if (chosen >= 0) { // one engine in every column: each its own folder
            where += "/" + std::to_string(which);
            std::filesystem::create_directories(where);
        }
        engines.push_back(MakeEngine(chosen < 0 ? which : chosen, where));
        names.push_back(engines.back()->Name());
    }
    const auto start = Clock::now();
    std::printf("\n%zu records\n", n);
    std::vector<Row> rows;
    Workloads(engines, n, true, rows);
    // Comes second, so the stores it leaves for the mix were created on shared opens.
    Workloads(engines, n, false, rows);
    // The read-mostly mix over the store each engine left behind (shared opens).
    for (int p : {1, 2, 4, 8})
        rows.push_back(Turns("read-mostly 9:1, " + std::to_string(p) + " process" + (p > 1 ? "es" : ""), engines,
                             [&](Engine &e, int round) { return ReadMostly(e, n, p, kMixEach, round); }));
    Print(rows, names);
    std::printf("(%zu records: %.0f s)\n", n, Seconds(start));
}

const char kUsage[] = R"(usage: bench_isam [RECORDS [FOLDER [ENGINE]]]
Runs the record engine, SQLite and LMDB on the same workloads, taking turns workload by
workload, and prints per workload the median of three timed runs in operations per second,
the engine's ratio to each peer, and the processor time of one operation.
  RECORDS  records of 148 bytes with an 8-byte key, 1000 to 100000000 (default: 100000,
           then 1000000)
  FOLDER   an existing folder to work in (default: a scratch folder under TMPDIR, removed
           at the end)
  ENGINE   isam, sqlite or lmdb: that engine alone in every column, for a profiler
Each process of the read-mostly mix is this program started afresh.
)";

} // namespace

int main(int argc, char **argv) {
    if (bench::HelpAsked(argc, argv, kUsage))
        return 0;
    // Tested before the check on the argument count, which would otherwise turn these nine
    // arguments away.
    if (argc == 9 && std::strcmp(argv[1], "--mix-child") == 0 && EngineIndex(argv[2]) >= 0) {
        auto engine = MakeEngine(EngineIndex(argv[2]), argv[3]);
        return MixChild(*engine, std::stoul(argv[4]), std::stoul(argv[5]), std::stoull(argv[6]), std::atoi(argv[7]),
                        std::atoi(argv[8]));
    }
    if (argc > 4) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::vector<size_t> sizes = {100000, 1000000};
    if (argc > 1) {
        size_t n = 0;
        if (!toolio::ParseNumber(argv[1], 1000, 100000000, n))
            return toolio::Fail("bench_isam", toolio::RangeError("RECORDS", 1000, 100000000, argv[1]), 2);
        // A given size replaces both default sizes.
        sizes = {n};
    }
    if (argc > 3 && EngineIndex(argv[3]) < 0)
        return toolio::Fail("bench_isam", std::string("ENGINE is isam, sqlite or lmdb, not '") + argv[3] + "'", 2);
    std::string folder;
    // Declared here so that the scratch folder outlives every RunSize. With a FOLDER argument it
    // stays null, and the stores remain in that folder after the end.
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
    std::printf("Record stores side by side: records of %d bytes, %d-byte key, in %s\n", kRecord, kKey,
                folder.c_str());
    std::printf("Durability is off everywhere: isam writes without fsync (as always); SQLite runs a\n"
                "WITHOUT ROWID table with synchronous=OFF and %s; LMDB runs with\n"
                "MDB_NOSYNC | MDB_NOMETASYNC. Exclusive opens: isam ISEXCLLOCK, SQLite rollback journal\n"
                "with locking_mode=EXCLUSIVE, LMDB MDB_NOLOCK. Shared opens: isam ISMANULOCK, SQLite\n"
                "journal_mode=WAL, LMDB with its lock table. Every insert, rewrite, delete and point\n"
                "read is its own call or transaction; a full scan is one cursor walk (isam: isread next,\n"
                "call after call); the one-call scan is one statement (SQLite) or read transaction\n"
                "(LMDB) per record. Median of %d runs; cpu is user + system time of one operation.\n",
                kSqliteCacheText, kRounds);
    for (size_t n : sizes)
        RunSize(n, folder, argc > 3 ? argv[3] : nullptr);
    return 0;
}
