#pragma once

#include "data_set.h"
#include "database.h"

#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QThread;

// Opens several datasets at once. Their SELECTs are read side by side by worker threads, each
// on a connection of its own to the same database (the same SQLite file, or the same server
// parameters), while the calling thread goes on with other work; finish() then opens every
// dataset with its rows on the calling thread, which owns them as if open() had read them.
//
//     SideBySideReads reads(AppDb());
//     reads.add(*contracts, "select * from H_HTGL order by QDRQ");
//     reads.start();
//     ...                      // other reads on AppDb() meanwhile
//     reads.finish();          // the datasets are open
//
// Everything read from start() to finish(), on the workers and on `db`, is one committed state
// of the database, as a window's opening must show it: start() begins a read-only transaction
// on `db` that finish() (or the destructor) ends. On PostgreSQL it is REPEATABLE READ and the
// workers join its snapshot (pg_export_snapshot, SET TRANSACTION SNAPSHOT); on SQLite it holds
// the file's shared lock, so no one can commit until the reads are done. Statements that write
// do not belong between start() and finish().
//
// A read that a worker could not do (no connection of its own, no share in the snapshot, a
// failed statement) is done again on the calling thread's connection, so a failure is reported
// in the words open() would use. While that connection is inside a transaction of its own
// everything is read on it, since other connections would not see its uncommitted rows.
class SideBySideReads {
public:
    // At most `maxWorkers` threads (and no more than the processor's cores); 0 reads everything
    // on `db` in finish().
    explicit SideBySideReads(Database &db, int maxWorkers = 4);
    ~SideBySideReads();   // waits for the workers; datasets not yet opened stay closed
    SideBySideReads(const SideBySideReads &) = delete;
    SideBySideReads &operator=(const SideBySideReads &) = delete;

    // Before start(): one more dataset, read with `sql` (parameters bound by name).
    void add(DataSet &set, const QString &sql, const QVariantMap &params = {});
    // Throws DbError when the shared read cannot begin on `db`.
    void start();
    // Waits for the workers and opens the datasets in the order they were added, reading on
    // `db` what no worker could read, then ends the shared read. Throws DbError as
    // DataSet::open() does for the first dataset that cannot be read; the datasets after it are
    // then left closed.
    void finish();

    // After finish(): how many datasets the workers read (the rest were read on `db`).
    int readByWorkers() const { return m_readByWorkers; }

    // For tests: runs on each worker thread once it has joined the shared state, before its
    // first read.
    void setBeforeWorkerReads(std::function<void()> hook) { m_beforeWorkerReads = std::move(hook); }

private:
    struct Job {
        QPointer<DataSet> set;
        DataSet::ReadPlan plan;
        std::optional<DataSet::Rows> rows;   // set by the worker that read it
    };
    void beginSharedRead(bool forWorkers);
    std::unique_ptr<Database> joinSharedRead() const;
    void joinSnapshot(Database &db) const;
    void endSharedRead();
    void work(bool giveBackFreedMemory);
    void waitForWorkers();

    Database &m_db;
    int m_maxWorkers;
    DbKind m_kind;
    QString m_path;
    ServerParams m_server;
    std::vector<Job> m_jobs;
    std::vector<std::unique_ptr<QThread>> m_workers;
    std::atomic<int> m_next{0};
    bool m_started = false;
    bool m_finished = false;
    bool m_sharedRead = false;    // this object's transaction is open on m_db
    QString m_snapshot;           // PostgreSQL: the exported snapshot the workers join
    int m_readByWorkers = 0;
    std::function<void()> m_beforeWorkerReads;
};
