#pragma once
// Writes issue folders for the viewer's tests and benchmarks: the manifest
// ("index.xml" or the files of "versions.xml"), one folder per page with a
// small page movie (SwfBuilder), its JPEG preview (the renderer's picture of
// the movie, named by IssueFileNames) and its thumbnail.
//
//   ViewerFixture fx(storageDir, "issue-guid");
//   fx.sections = {{"News", 4}, {"Sport", 3, "FirstPageSide=\"LEFT\""}};
//   fx.write();                      // index.xml and the page folders
//   auto pub = fx.pubModel();        // a catalogue record naming the folder
//
// Page folders are named "<section>_<n>" with movie "<section>_<n>s.swf",
// thumbnail "<section>_<n>.jpg"; source pages "sp_<section>_<n>", page ids
// "p_<section>_<n>". Needs tests/pagemovie on the include path.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>
#include "SwfBuilder.h"
#include "pagemovie/SwfParser.h"
#include "pagemovie/SwfRenderer.h"
#include "readerlibrary/models/IssueFileNames.h"
#include "readerlibrary/models/PublicationModel.h"

class ViewerFixture {
public:
    struct SectionLayout {
        QString name;
        int pages = 1;
        QString attributes;                 // raw attributes of <Section>
        QString extra;                      // raw XML inside <Section> (tables of contents)
        QMap<int, QString> markups;         // pageInSection -> raw XML inside <Markups>
        QMap<int, QString> pageAttributes;  // pageInSection -> extra raw attributes of <Page>
    };

    ViewerFixture(const QString& storageDir, const QString& guid) : storage(storageDir), guid(guid) {
        folder = storage + QLatin1Char('/') + guid;
    }

    QString storage;
    QString guid;
    QString folder;
    QString rootAttributes = QStringLiteral("LeftToRightReading=\"true\" name=\"Fixture issue\"");
    QString assets;  // raw XML inside <Assets>
    QList<SectionLayout> sections;
    QSize pageSize{1000, 1300};
    bool movies = true;
    bool previews = true;
    bool thumbnails = true;
    bool pageText = false;  // every page has its text ("text.html" in "<page>.bundle")
    QSize previewSize{480, 624};
    // Makes the movie of a page of pageSize movie pixels from its seed (the
    // benchmark's real newspaper pages); unset, the small page of movie().
    std::function<QByteArray(QSize, int)> pageMovie;

    static QString pageName(const QString& section, int n) {
        return QStringLiteral("%1_%2").arg(section).arg(n);
    }

    // A page movie of w x h pixels: a white page with dark text bars, thin
    // rules and a diagonal band (sharp edges at every scale), varied by seed.
    static QByteArray movie(QSize px, int seed) {
        SwfBuilder b(px.width(), px.height());
        b.background(Qt::white);
        const int W = px.width() * 20, H = px.height() * 20;
        int id = 1, depth = 1;
        auto addShape = [&](const QColor& c, auto draw) {
            SwfShapeWriter s(1);
            s.style(-1, s.solid(c), -1);
            draw(s);
            b.shape(id, s);
            b.place(id, depth++);
            ++id;
        };
        addShape(Qt::white, [&](SwfShapeWriter& s) { s.rect(0, 0, W, H); });
        addShape(QColor(20, 20, 30), [&](SwfShapeWriter& s) {
            s.rect(W / 20, H / 30, W * 9 / 10, H / 14);  // headline
            for (int i = 0; i < 24; ++i) {
                const int y = H / 6 + i * (H * 3 / 4) / 24;
                const int len = W * (30 + (seed * 7 + i * 13) % 40) / 100;
                s.rect(W / 20 + (i % 2) * W / 2, y, len,
                       30 + (i % 3) * 10);  // lines of "text", 1.5 to 2.5 px
            }
        });
        addShape(QColor(180, 30, 30), [&](SwfShapeWriter& s) {
            s.moveTo(W / 10, H * 9 / 10);
            s.lineTo(W / 10 + W / 3, H * 9 / 10 - H / 8);
            s.lineTo(W / 10 + W / 3 + 200, H * 9 / 10 - H / 8);
            s.lineTo(W / 10 + 200, H * 9 / 10);
            s.lineTo(W / 10, H * 9 / 10);
        });
        addShape(QColor(40, 90, 200),
                 [&](SwfShapeWriter& s) { s.rect(W * (seed % 5) / 6, H / 9, W / 8, H / 40); });
        b.showFrame();
        return b.build(SwfBuilder::Compression::Zlib);
    }

    static bool writeFile(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }

    // Writes one page folder: movie, preview and thumbnail as switched.
    void writePage(const QString& name, int seed) const {
        const QString dir = folder + QLatin1Char('/') + name;
        QDir().mkpath(dir);
        const QString swf = dir + QLatin1Char('/') + name + QStringLiteral("s.swf");
        const QByteArray bytes = pageMovie ? pageMovie(pageSize, seed) : movie(pageSize, seed);
        if (movies) writeFile(swf, bytes);
        if (pageText)
            writeFile(dir + QLatin1Char('/') + name + QStringLiteral(".bundle/text.html"),
                      "<html><body><p>The page's text.</p></body></html>");
        if (!previews && !thumbnails) return;
        // Pages of the same movie share their pictures (rendered once).
        if (bytes != m_lastMovie) {
            m_lastMovie = bytes;
            m_lastPreview = m_lastThumbnail = QImage();
            const SwfLoadResult r = SwfParser::parse(bytes);
            if (!r.ok()) return;
            const double scale = std::min(previewSize.width() / double(pageSize.width()),
                                          previewSize.height() / double(pageSize.height()));
            m_lastPreview = SwfRenderer::renderScaled(*r.movie, scale, Qt::white);
            m_lastThumbnail = SwfRenderer::renderScaled(*r.movie, 0.15, Qt::white);
        }
        if (m_lastPreview.isNull()) return;
        if (previews) m_lastPreview.save(IssueFileNames::previewFileName(swf), "JPG", 85);
        if (thumbnails)
            m_lastThumbnail.save(dir + QLatin1Char('/') + name + QStringLiteral(".jpg"), "JPG", 80);
    }

    QString sourcePageXml(const QString& id, const QString& name) const {
        return QStringLiteral(
                   "<SourcePage id=\"%1\"><name>%2</name><jpg width=\"%3\" height=\"%4\">%2.jpg</jpg>"
                   "<thumbnail width=\"150\" "
                   "height=\"195\">%2.jpg</thumbnail><SwfFileName>%2s.swf</SwfFileName>"
                   "<PageTextFileName>text.html</PageTextFileName><IsUsingPageText>%5</IsUsingPageText>"
                   "<PageNumber>1</PageNumber><pdf/></SourcePage>")
            .arg(id, name)
            .arg(pageSize.width())
            .arg(pageSize.height())
            .arg(pageText ? QStringLiteral("true") : QStringLiteral("false"));
    }

    // The manifest text for the sections as they stand.
    QString manifest() const {
        QString sp, secs;
        int inPub = 0;
        for (const SectionLayout& s : sections) {
            QString pages;
            for (int n = 1; n <= s.pages; ++n) {
                const QString name = pageName(s.name, n);
                sp += sourcePageXml(QStringLiteral("sp_") + name, name);
                pages += QStringLiteral(
                             "<Page id=\"p_%1\" PageInPub=\"%2\" PageInSection=\"%3\" "
                             "%4><SourcePageRef>sp_%1</SourcePageRef><Markups>%5</Markups></Page>")
                             .arg(name)
                             .arg(++inPub)
                             .arg(n)
                             .arg(s.pageAttributes.value(n), s.markups.value(n));
            }
            secs += QStringLiteral("<Section %1><name>%2</name><id>%2</id><Pages>%3</Pages>%4</Section>")
                        .arg(s.attributes, s.name, pages, s.extra);
        }
        return QStringLiteral(
                   "<?xml version=\"1.0\" encoding=\"utf-8\"?><Issue "
                   "%1><enableEmailSharing>true</enableEmailSharing>"
                   "<SourcePages>%2</SourcePages><Sections>%3</Sections><Assets>%4</Assets></Issue>")
            .arg(rootAttributes, sp, secs, assets);
    }

    // Writes the page folders and the manifest.
    void write(const QString& manifestName = QStringLiteral("index.xml")) const {
        int seed = 0;
        for (const SectionLayout& s : sections)
            for (int n = 1; n <= s.pages; ++n) writePage(pageName(s.name, n), seed++);
        writeFile(folder + QLatin1Char('/') + manifestName, manifest().toUtf8());
    }

    std::shared_ptr<PublicationModel> pubModel(int id = 4242) const {
        auto pub = std::make_shared<PublicationModel>();
        pub->setId(id);
        pub->setName(QStringLiteral("Fixture issue"));
        pub->setGuid(guid);
        pub->setUrl(QStringLiteral("http://127.0.0.1:1/content/%1/%1.zip").arg(guid));
        return pub;
    }

private:
    mutable QByteArray m_lastMovie;
    mutable QImage m_lastPreview, m_lastThumbnail;
};
