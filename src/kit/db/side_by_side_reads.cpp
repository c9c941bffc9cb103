#include "side_by_side_reads.h"

#include <QThread>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>

SideBySideReads::SideBySideReads(Database &db, int maxWorkers)
    : m_db(db), m_maxWorkers(maxWorkers), m_kind(db.kind()), m_path(db.embeddedPath()), m_server(db.serverParams())
{
}

SideBySideReads::~SideBySideReads()
{
    waitForWorkers();
}

void SideBySideReads::add(DataSet &set, const QString &sql, const QVariantMap &params)
{
    if (m_started)
        throw DbError(QStringLiteral("读取已经开始，不能再增加数据集"));
    m_jobs.push_back(Job{&set, set.readPlan(sql, params), std::nullopt});
}

void SideBySideReads::start()
{
    if (m_started)
        return;
    m_started = true;
    // Other connections would not see what this one has not committed yet.
    if (m_db.inTransaction() || m_jobs.empty())
        return;
    const int workers = std::min({int(m_jobs.size()), m_maxWorkers, QThread::idealThreadCount()});
    for (int i = 0; i < workers; ++i) {
        std::unique_ptr<QThread> thread(QThread::create([this, i] { work(i == 0); }));
        thread->setObjectName(QStringLiteral("SideBySideRead%1").arg(i + 1));
        thread->start();
        m_workers.push_back(std::move(thread));
    }
}

void SideBySideReads::work(bool giveBackFreedMemory)
{
#ifdef __GLIBC__
    // Rows read on a worker live in that thread's heap. Freed with their caches, the memory
    // stays with the process, and readers on fresh threads do not reuse all of it: opening a
    // window again would grow the process each time. What is free is given back first.
    if (giveBackFreedMemory)
        malloc_trim(0);
#else
    Q_UNUSED(giveBackFreedMemory);
#endif
    // A connection serves only the thread that opened it: this one opens and closes its own.
    std::unique_ptr<Database> db;
    try {
        db = m_kind == DbKind::Server ? Database::openServer(m_server) : Database::openEmbedded(m_path);
    } catch (...) {
        return;   // its share is read on the caller's connection
    }
    for (int i = m_next.fetch_add(1); i < int(m_jobs.size()); i = m_next.fetch_add(1)) {
        Job &job = m_jobs[std::size_t(i)];
        try {
            job.rows = DataSet::read(*db, job.plan);
        } catch (...) {
            job.rows.reset();   // read again by finish(), which then reports the failure
        }
    }
}

void SideBySideReads::waitForWorkers()
{
    // Nothing more is handed out; the reads under way run to their end.
    m_next.store(int(m_jobs.size()));
    for (const std::unique_ptr<QThread> &thread : m_workers)
        thread->wait();
    m_workers.clear();
}

void SideBySideReads::finish()
{
    if (m_finished)
        return;
    start();
    m_finished = true;
    for (const std::unique_ptr<QThread> &thread : m_workers)
        thread->wait();
    m_workers.clear();
    for (Job &job : m_jobs) {
        if (!job.set)
            continue;
        if (job.rows) {
            ++m_readByWorkers;
            job.set->open(std::move(*job.rows));
        } else {
            job.set->open(m_db, job.plan.sql, job.plan.params);
        }
        job.rows.reset();
    }
}
