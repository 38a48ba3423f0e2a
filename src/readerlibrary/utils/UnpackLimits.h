#pragma once
// How far an archive from the publisher may unpack, against zip bombs that
// keep below the per-entry ratio. Every unpack of an issue group and of a
// downloadable bundle is bounded in total, before anything is written:
//  - an archive by totalRatio() times its own size plus margin();
//  - an issue, over all its groups, by totalRatio() times the size its
//    manifest declares (the chunk size times the chunks) plus margin(), and
//    never more than maxIssueBytes() (also when the manifest declares none);
//  - each compressed entry by ENTRY_RATIO times its compressed size plus
//    ENTRY_ALLOWANCE.
// The totals are settings with defaults far above any real issue: its
// pictures, movies and page movies are compressed already, and its texts
// rarely pack better than 10:1.
#include <QtGlobal>
#include <atomic>

class UnpackLimits {
public:
    static constexpr qint64 ENTRY_RATIO = 200;
    static constexpr qint64 ENTRY_ALLOWANCE = 64 * 1024;
    static constexpr qint64 DEFAULT_TOTAL_RATIO = 20;
    static constexpr qint64 DEFAULT_MARGIN = 64 * 1024 * 1024;
    static constexpr qint64 DEFAULT_MAX_ISSUE_BYTES = qint64(8) * 1024 * 1024 * 1024;

    static qint64 totalRatio();
    static qint64 margin();
    static qint64 maxIssueBytes();
    // Values below 1 restore the defaults.
    static void set(qint64 totalRatio, qint64 margin, qint64 maxIssueBytes);

    // The most an archive of archiveBytes may unpack to, and never above cap
    // (cap < 0: no cap).
    static qint64 forArchive(qint64 archiveBytes, qint64 cap = -1);
    // The most one issue may unpack to, for the bytes its manifest declares
    // (0 or less: none declared).
    static qint64 forIssue(qint64 declaredBytes);
};

// The bytes one issue download may still unpack, shared by its groups; the
// unpacks run on pool threads.
class UnpackBudget {
public:
    explicit UnpackBudget(qint64 bytes) : m_remaining(qMax<qint64>(0, bytes)) {}
    qint64 remaining() const { return m_remaining.load(); }
    void spend(qint64 bytes) {
        qint64 now = m_remaining.load();
        while (!m_remaining.compare_exchange_weak(now, qMax<qint64>(0, now - bytes))) {
        }
    }

private:
    std::atomic<qint64> m_remaining;
};
