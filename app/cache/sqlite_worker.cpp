#include "cache/sqlite_worker.h"

namespace tavero {

SqliteWorker::SqliteWorker() : m_context(new QObject) {
    m_thread.setObjectName(QStringLiteral("tavero-sqlite"));
    m_context->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread.start();
}

SqliteWorker::~SqliteWorker() {
    // Jobs already queued still run before the thread's loop sees the quit.
    QMetaObject::invokeMethod(m_context, [thread = &m_thread] { thread->quit(); }, Qt::QueuedConnection);
    m_thread.wait();
}

} // namespace tavero
