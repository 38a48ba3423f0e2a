/*
 * Gives media tests a sound server that plays to nowhere, and short clips generated on demand.
 * NullAudioServer starts a child process and publishes its address through the PULSE_SERVER
 * environment variable, so it has to be constructed before audio clients connect and has to
 * outlive them. The MediaFiles builders put together a pipeline as an argument list and pass it to
 * run, which blocks until the tool ends and reports success as a bool. MEDIA_REQUIRE_TOOLS at the
 * start of a test turns a missing tool or server into a skip.
 */
#pragma once
// Media tests play real files through QtMultimedia: a PulseAudio server of
// their own with a null sink takes the sound (started before the
// application object, so the audio backend finds it), and the video and
// sound files are made at test time with GStreamer's gst-launch-1.0.
#include <signal.h>
#include <sys/prctl.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

class NullAudioServer {
public:
    NullAudioServer() {
        const QString exe = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        // An early return here or below leaves m_running false; the destructor still stops a
        // process that did start.
        if (exe.isEmpty() || !m_dir.isValid()) return;
        const QString socket = m_dir.filePath(QStringLiteral("native"));
        m_process.setProgram(exe);
        // Without daemonizing, the server stays this object's direct child, so terminate() reaches
        // it. -n leaves out the default startup script, so just the two modules named here are
        // requested, and the idle time of -1 keeps the server up while no client is connected.
        m_process.setArguments(
            {QStringLiteral("--daemonize=no"), QStringLiteral("-n"), QStringLiteral("--exit-idle-time=-1"),
             QStringLiteral("--disable-shm=yes"), QStringLiteral("--use-pid-file=no"), QStringLiteral("-L"),
             QStringLiteral("module-null-sink"), QStringLiteral("-L"),
             QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(socket)});
        // Only the child gets the changed environment: its home and runtime files land in the
        // temporary directory, apart from the user's own sound server.
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        m_process.setProcessEnvironment(env);
        // The server ends with the test, also when the test is killed.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start();
        if (!m_process.waitForStarted(5000)) return;
        // A started process is not yet listening, so this polls for the socket up to 100 times 50
        // ms, about 5 seconds.
        for (int i = 0; i < 100 && !QFile::exists(socket); ++i) QThread::msleep(50);
        if (!QFile::exists(socket)) return;
        // Set in this process's own environment, and only once the socket exists.
        qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
        m_running = true;
    }
    ~NullAudioServer() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            // SIGTERM gets 3 seconds before the hard kill; the wait after it lets the killed child
            // be collected.
            if (!m_process.waitForFinished(3000)) m_process.kill();
            m_process.waitForFinished(1000);
        }
    }
    bool running() const { return m_running; }

private:
    // Declared before m_process so that it is destroyed after it: the directory outlasts the
    // server using it.
    QTemporaryDir m_dir;
    QProcess m_process;
    bool m_running = false;
};

namespace MediaFiles {
inline QString gstLaunch() { return QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0")); }

inline bool run(const QStringList& pipeline) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    // No shell is involved, so list entries such as "!" need no quoting. If the tool is missing,
    // the start fails and run returns false.
    p.start(gstLaunch(), QStringList{QStringLiteral("-q")} + pipeline);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A WebM (VP8 video, Vorbis sound) of `seconds` at 25 frames per second
// showing a test pattern, with a ticking sound track. (The MPEG-4 encoder at
// hand writes no usable durations into MP4 without a parser element.)
inline bool makeVideo(const QString& path, int seconds, int width = 320, int height = 180) {
    // One buffer is one frame, so 3 seconds give 75. The sound count is an integer division: 3 *
    // 44100 / 1024 gives 129 buffers, just under 3 seconds. The closing "mux." links the sound
    // branch to the muxer named earlier.
    return run({QStringLiteral("videotestsrc"),
                QStringLiteral("num-buffers=%1").arg(seconds * 25),
                QStringLiteral("pattern=smpte"),
                QStringLiteral("!"),
                QStringLiteral("video/x-raw,width=%1,height=%2,framerate=25/1").arg(width).arg(height),
                QStringLiteral("!"),
                QStringLiteral("videoconvert"),
                QStringLiteral("!"),
                QStringLiteral("vp8enc"),
                QStringLiteral("deadline=1"),
                QStringLiteral("!"),
                QStringLiteral("webmmux"),
                QStringLiteral("name=mux"),
                QStringLiteral("!"),
                QStringLiteral("filesink"),
                QStringLiteral("location=") + path,
                QStringLiteral("audiotestsrc"),
                QStringLiteral("num-buffers=%1").arg(seconds * 44100 / 1024),
                QStringLiteral("samplesperbuffer=1024"),
                QStringLiteral("wave=ticks"),
                QStringLiteral("volume=0.3"),
                QStringLiteral("!"),
                QStringLiteral("audioconvert"),
                QStringLiteral("!"),
                QStringLiteral("vorbisenc"),
                QStringLiteral("!"),
                QStringLiteral("mux.")});
}

// An MP3 of `seconds` with ID3 title and artist.
inline bool makeSound(const QString& path, double seconds, const QString& title = {},
                      const QString& artist = {}) {
    // Rounded to whole buffers: 8 seconds are 344.5 buffers, so 345, about 8.01 seconds.
    const QString buffers = QString::number(qRound(seconds * 44100 / 1024));
    QStringList p{QStringLiteral("audiotestsrc"),
                  QStringLiteral("num-buffers=") + buffers,
                  QStringLiteral("samplesperbuffer=1024"),
                  QStringLiteral("!"),
                  QStringLiteral("audioconvert"),
                  QStringLiteral("!"),
                  QStringLiteral("lamemp3enc"),
                  QStringLiteral("!")};
    // One given tag is enough to add the element; the other is then written empty.
    if (!title.isEmpty() || !artist.isEmpty())
        p << QStringLiteral("taginject")
          << QStringLiteral("tags=\"title=\\\"%1\\\",artist=\\\"%2\\\"\"").arg(title, artist)
          << QStringLiteral("!");
    p << QStringLiteral("id3v2mux") << QStringLiteral("!") << QStringLiteral("filesink")
      << QStringLiteral("location=") + path;
    return run(p);
}
}  // namespace MediaFiles

// A macro because QSKIP returns from the function it is written in, which must be the test itself.
#define MEDIA_REQUIRE_TOOLS(audio)                                                            \
    do {                                                                                      \
        if (MediaFiles::gstLaunch().isEmpty())                                                \
            QSKIP("gst-launch-1.0 is not installed (scripts/install-deps installs it)");      \
        if (!(audio).running()) QSKIP("no PulseAudio server could be started for the sound"); \
    } while (0)
