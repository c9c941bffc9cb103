#pragma once

#include "data_set.h"
#include "database.h"

#include <QPointer>

#include <atomic>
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
//     ...                      // other statements on AppDb() meanwhile
//     reads.finish();          // the datasets are open
//
// A read that a worker could not do (no connection of its own, a failed statement) is done again
// on the calling thread's connection, so a failure is reported in the words open() would use.
// While that connection is inside a transaction everything is read on it, since other
// connections would not see its uncommitted rows.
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
    void start();
    // Waits for the workers and opens the datasets in the order they were added, reading on
    // `db` what no worker could read. Throws DbError as DataSet::open() does for the first
    // dataset that cannot be read; the datasets after it are then left closed.
    void finish();

    // After finish(): how many datasets the workers read (the rest were read on `db`).
    int readByWorkers() const { return m_readByWorkers; }

private:
    struct Job {
        QPointer<DataSet> set;
        DataSet::ReadPlan plan;
        std::optional<DataSet::Rows> rows;   // set by the worker that read it
    };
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
    int m_readByWorkers = 0;
};
