#include "readerlibrary/utils/DepthCheckedDom.h"
#include <QDomDocument>
#include <QIODevice>
#include <QXmlStreamReader>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
// The bytes the depth check hands on at a time.
constexpr qsizetype CHUNK = 16 * 1024;

// What the depth check has found so far, shared with the DOM parser's input.
struct Gate {
    enum class Verdict { Checking, Passed, TooDeep, Cancelled };
    std::mutex mutex;
    std::condition_variable changed;
    qsizetype cleared = 0;  // bytes from the start the check has passed
    Verdict verdict = Verdict::Checking;
    QString error;

    void clear(qsizetype upTo) {
        {
            std::lock_guard lock(mutex);
            cleared = upTo;
        }
        changed.notify_all();
    }
    void decide(Verdict v, qsizetype upTo, const QString& why = {}) {
        {
            std::lock_guard lock(mutex);
            verdict = v;
            cleared = upTo;
            error = why;
        }
        changed.notify_all();
    }
};

// Feeds the document to the stream reader a chunk at a time. Once every
// token that a chunk completes has been read, the elements in it have been
// counted: the chunk is cleared for the DOM parser. A token cut by the
// chunk's end cannot be completed by the parser either, so the parser never
// holds an element the check has not counted.
void checkDepth(const QByteArray& xml, int maxDepth, const std::atomic_bool* cancelled, Gate* gate) {
    QXmlStreamReader reader;
    int depth = 0;
    for (qsizetype at = 0; at < xml.size();) {
        if (cancelled && *cancelled) {
            gate->decide(Gate::Verdict::Cancelled, 0);
            return;
        }
        const qsizetype end = std::min(xml.size(), at + CHUNK);
        reader.addData(xml.mid(at, end - at));
        at = end;
        while (!reader.atEnd()) {
            const QXmlStreamReader::TokenType token = reader.readNext();
            if (token == QXmlStreamReader::StartElement && ++depth > maxDepth) {
                gate->decide(Gate::Verdict::TooDeep, 0,
                             QStringLiteral("elements nested deeper than %1 levels").arg(maxDepth));
                return;
            }
            if (token == QXmlStreamReader::EndElement) --depth;
        }
        // A document that is not well-formed passes on: the parser reports it.
        if (reader.hasError() && reader.error() != QXmlStreamReader::PrematureEndOfDocumentError) break;
        gate->clear(at);
    }
    gate->decide(Gate::Verdict::Passed, xml.size());
}

// The DOM parser's input: the document's bytes as far as the check has
// cleared them; it waits for more while the check runs, and ends early once
// the document is refused or the reading cancelled.
class GatedInput : public QIODevice {
public:
    GatedInput(const QByteArray& xml, Gate* gate, const std::atomic_bool* cancelled)
        : m_xml(xml), m_gate(gate), m_cancelled(cancelled) {}
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        if (m_cancelled && *m_cancelled) return -1;
        std::unique_lock lock(m_gate->mutex);
        m_gate->changed.wait(lock, [this] {
            return m_gate->cleared > m_at || m_gate->verdict != Gate::Verdict::Checking;
        });
        if (m_gate->verdict == Gate::Verdict::TooDeep || m_gate->verdict == Gate::Verdict::Cancelled) return -1;
        const qint64 n = std::min<qint64>(maxSize, m_gate->cleared - m_at);
        lock.unlock();
        if (n <= 0) return -1;  // the whole document has been read
        std::copy_n(m_xml.constData() + m_at, n, data);
        m_at += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const QByteArray& m_xml;
    Gate* m_gate;
    const std::atomic_bool* m_cancelled;
    qsizetype m_at = 0;
};
}  // namespace

bool DepthCheckedDom::parse(const QByteArray& xml, QDomDocument* doc, QString* error,
                            const std::atomic_bool* cancelled, int maxDepth) {
    Gate gate;
    // A thread of its own: taking one of the shared pool's could wait behind
    // the very reads that wait for it.
    std::thread check(checkDepth, std::cref(xml), maxDepth, cancelled, &gate);
    GatedInput input(xml, &gate, cancelled);
    input.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    QString message;
    int line = 0, column = 0;
    const bool parsed = doc->setContent(&input, &message, &line, &column);
    check.join();
    if (gate.verdict == Gate::Verdict::TooDeep || gate.verdict == Gate::Verdict::Cancelled || (cancelled && *cancelled)) {
        *doc = QDomDocument();
        *error = gate.verdict == Gate::Verdict::TooDeep ? gate.error : QStringLiteral("cancelled");
        return false;
    }
    if (!parsed) {
        *error = QStringLiteral("not well-formed XML (%1 at %2:%3)").arg(message).arg(line).arg(column);
        return false;
    }
    return true;
}
