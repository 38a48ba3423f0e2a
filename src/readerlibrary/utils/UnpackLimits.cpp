/*
 * Turns an archive's size or an issue's declared size into the total it may unpack to, from three
 * settings held in atomics because unpacks run on pool threads.
 */
#include "readerlibrary/utils/UnpackLimits.h"
#include <limits>

namespace {
std::atomic<qint64> g_totalRatio{UnpackLimits::DEFAULT_TOTAL_RATIO};
std::atomic<qint64> g_margin{UnpackLimits::DEFAULT_MARGIN};
std::atomic<qint64> g_maxIssueBytes{UnpackLimits::DEFAULT_MAX_ISSUE_BYTES};

// a * b + c, held at the largest value instead of overflowing.
qint64 scaled(qint64 a, qint64 b, qint64 c) {
    constexpr qint64 top = std::numeric_limits<qint64>::max();
    // Dividing first detects an overflow without causing one; c must not be negative.
    if (a > 0 && b > (top - c) / a) return top;
    return a * b + c;
}
}  // namespace

qint64 UnpackLimits::totalRatio() { return g_totalRatio; }
qint64 UnpackLimits::margin() { return g_margin; }
qint64 UnpackLimits::maxIssueBytes() { return g_maxIssueBytes; }

void UnpackLimits::set(qint64 totalRatio, qint64 margin, qint64 maxIssueBytes) {
    g_totalRatio = totalRatio > 0 ? totalRatio : DEFAULT_TOTAL_RATIO;
    g_margin = margin > 0 ? margin : DEFAULT_MARGIN;
    g_maxIssueBytes = maxIssueBytes > 0 ? maxIssueBytes : DEFAULT_MAX_ISSUE_BYTES;
}

qint64 UnpackLimits::forArchive(qint64 archiveBytes, qint64 cap) {
    // With the defaults, 10 MiB gives 10 * 20 + 64 = 264 MiB. A negative size counts as 0 and
    // leaves just the margin.
    const qint64 bound = scaled(qMax<qint64>(0, archiveBytes), totalRatio(), margin());
    return cap >= 0 ? qMin(bound, cap) : bound;
}

qint64 UnpackLimits::forIssue(qint64 declaredBytes) {
    if (declaredBytes <= 0) return maxIssueBytes();
    // With the defaults, 500 MiB declared would give 10064 MiB and is held at 8192 MiB.
    return qMin(maxIssueBytes(), scaled(declaredBytes, totalRatio(), margin()));
}
