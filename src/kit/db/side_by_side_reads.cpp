#include "side_by_side_reads.h"

#include <QRegularExpression>
#include <QScopeGuard>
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
    endSharedRead();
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
    beginSharedRead(workers > 0);
    if (m_kind == DbKind::Server && m_snapshot.isEmpty())
        return;   // nothing to join: everything is read on m_db
    for (int i = 0; i < workers; ++i) {
        std::unique_ptr<QThread> thread(QThread::create([this, i] { work(i == 0); }));
        thread->setObjectName(QStringLiteral("SideBySideRead%1").arg(i + 1));
        thread->start();
        m_workers.push_back(std::move(thread));
    }
}

void SideBySideReads::beginSharedRead(bool forWorkers)
{
    m_db.begin();
    m_sharedRead = true;
    try {
        if (m_kind == DbKind::Server) {
            m_db.execute(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"));
            if (!forWorkers)
                return;
            // SET TRANSACTION SNAPSHOT takes a literal, not a parameter: the server's id is kept
            // only in the shape the server gives it (hex-hex-number), which needs no quoting.
            static const QRegularExpression shape(QStringLiteral("^[0-9A-F]{1,16}-[0-9A-F]{1,16}-[0-9]{1,10}$"));
            const QString id = m_db.scalar(QStringLiteral("SELECT pg_export_snapshot()")).toString();
            if (shape.match(id).hasMatch())
                m_snapshot = id;
        } else {
            // A read takes the file's shared lock, which the transaction keeps to its end: no
            // writer commits until every read of the opening is done.
            m_db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        }
    } catch (...) {
        endSharedRead();
        throw;
    }
}

std::unique_ptr<Database> SideBySideReads::joinSharedRead() const
{
    if (m_kind == DbKind::Server) {
        auto db = Database::openServer(m_server);
        joinSnapshot(*db);
        return db;
    }
    // The caller's shared lock keeps writers out; a writer already waiting for it keeps new
    // readers out in turn. Rather than wait for each other, the caller reads this share.
    return Database::openEmbedded(m_path, 0);
}

void SideBySideReads::joinSnapshot(Database &db) const
{
    db.begin();
    db.execute(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"));
    db.execute(QStringLiteral("SET TRANSACTION SNAPSHOT '%1'").arg(m_snapshot));   // its shape checked in beginSharedRead()
}

void SideBySideReads::endSharedRead()
{
    if (!m_sharedRead)
        return;
    m_sharedRead = false;
    m_snapshot.clear();
    m_db.rollback();   // nothing was written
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
        db = joinSharedRead();
    } catch (...) {
        return;   // its share is read on the caller's connection
    }
    if (m_beforeWorkerReads)
        m_beforeWorkerReads();
    for (int i = m_next.fetch_add(1); i < int(m_jobs.size()); i = m_next.fetch_add(1)) {
        Job &job = m_jobs[std::size_t(i)];
        try {
            job.rows = DataSet::read(*db, job.plan);
        } catch (...) {
            job.rows.reset();   // read again by finish(), which then reports the failure
            // On PostgreSQL the failure ended this transaction: the next read needs a new one in
            // the same snapshot (the caller's stays open until every worker is done).
            if (m_kind == DbKind::Server) {
                try {
                    db->rollback();
                    joinSnapshot(*db);
                } catch (...) {
                    return;
                }
            }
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
    const auto end = qScopeGuard([this] { endSharedRead(); });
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
