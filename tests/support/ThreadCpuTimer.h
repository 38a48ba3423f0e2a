#pragma once
// The processor time the calling thread has used since start(), in ms. Tests
// that bound the work a hostile input may cause measure it with this instead
// of wall-clock time: a machine loaded by other tests stretches the wall clock
// many times over, while the thread's own processor time stays what the work
// costs.
#include <QtGlobal>
#include <ctime>

class ThreadCpuTimer {
public:
    void start() { m_start = now(); }
    qint64 elapsed() const { return (now() - m_start) / 1000000; }

private:
    static qint64 now() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }
    qint64 m_start = now();
};
