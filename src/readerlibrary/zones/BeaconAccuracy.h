#pragma once
// The recent distance readings of one beacon, used by the zone manager to
// pick the closest beacon: at most five readings, newest first, and when the
// last one was added. A beacon's first window holds its first reading twice
// (the manager creates the window with the reading, then adds it).
#include <QList>

class BeaconAccuracy {
public:
    static constexpr int MAX_READINGS = 5;

    BeaconAccuracy() = default;
    BeaconAccuracy(double firstReading, qint64 nowMs) : m_updated(nowMs) { m_readings.append(firstReading); }

    // Puts the reading in front, drops the oldest beyond five, stamps the time.
    void add(double reading, qint64 nowMs) {
        m_readings.prepend(reading);
        while (m_readings.size() > MAX_READINGS) m_readings.removeLast();
        m_updated = nowMs;
    }
    // The arithmetic mean of the readings held.
    double accuracy() const {
        double sum = 0;
        for (double r : m_readings) sum += r;
        return m_readings.isEmpty() ? 0 : sum / double(m_readings.size());
    }
    qint64 updated() const { return m_updated; }
    const QList<double>& readings() const { return m_readings; }

private:
    QList<double> m_readings;
    qint64 m_updated = 0;
};
