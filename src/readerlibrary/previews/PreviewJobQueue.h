#pragma once
// The ordered list of page movies waiting for their previews, with an index
// beside it so that adding, moving to the head, finding and removing a path
// take constant time however long the queue grows (an issue may queue tens
// of thousands of page movies at once). A path is in the queue at most once.
#include <QHash>
#include <QString>
#include <QStringList>
#include <list>

class PreviewJobQueue {
public:
    // Appends the path unless it is queued already (it then keeps its place).
    void append(const QString& path);
    // Puts the path at the head, moving it there when it is queued already.
    void prepend(const QString& path);
    // Removes the path when it is queued.
    void remove(const QString& path);
    void clear();

    bool contains(const QString& path) const { return m_index.contains(path); }
    bool isEmpty() const { return m_order.empty(); }
    qsizetype size() const { return m_index.size(); }
    // The head of the queue; empty when the queue is.
    QString first() const { return m_order.empty() ? QString() : m_order.front(); }
    // The paths in queue order.
    QStringList toList() const;

private:
    std::list<QString> m_order;
    QHash<QString, std::list<QString>::iterator> m_index;
};
