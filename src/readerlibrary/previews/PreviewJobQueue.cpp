/*
 * Keeps the paths in a linked list for order and a hash from path to list node for lookup, so each
 * change of membership must touch both. List iterators stay valid when other nodes come or go,
 * which is what lets the hash store them.
 */
#include "readerlibrary/previews/PreviewJobQueue.h"

void PreviewJobQueue::append(const QString& path) {
    if (m_index.contains(path)) return;
    m_index.insert(path, m_order.insert(m_order.end(), path));
}

void PreviewJobQueue::prepend(const QString& path) {
    const auto found = m_index.constFind(path);
    if (found != m_index.cend()) {
        // Moved in place: the index keeps pointing at the same node.
        m_order.splice(m_order.begin(), m_order, found.value());
        return;
    }
    m_index.insert(path, m_order.insert(m_order.begin(), path));
}

void PreviewJobQueue::remove(const QString& path) {
    const auto found = m_index.constFind(path);
    if (found == m_index.cend()) return;
    // Erased from the list first, while the hash entry still supplies the node.
    m_order.erase(found.value());
    m_index.erase(found);
}

void PreviewJobQueue::clear() {
    m_order.clear();
    m_index.clear();
}

QStringList PreviewJobQueue::toList() const {
    QStringList paths;
    paths.reserve(qsizetype(m_order.size()));
    for (const QString& path : m_order) paths.append(path);
    return paths;
}
