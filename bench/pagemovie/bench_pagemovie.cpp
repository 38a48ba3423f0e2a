// Draws a newspaper-like page movie at preview size (1080 x 1440) and, in
// the same run, decodes a JPEG of the same page at the same size; also
// draws one 1080 x 1440 screen of the page zoomed 16 times. Prints the
// times and their ratios: the vector draw should stay within 3 times the
// JPEG decode, and the zoomed screen within the time of the whole page.
// Both are drawn as the first draw of the movie (no cached glyph pictures).
//
// Then three pages as an independent drawing-to-movie driver writes them,
// text as glyph outlines in shapes, each drawn at 1x (1190 x 1684) and 2x
// (2380 x 3368) beside a JPEG decode of the same picture at the same size: a
// front page (photo, three columns), a page of small print (about 9,800
// glyphs in 710 shapes) and a page of one shape of about 72,000 curved edges
// with even-odd holes. Each draw should stay within 1.5 times its JPEG
// decode. Their loads are timed too.

#include "SampleMovies.h"

#include "pagemovie/SwfLoader.h"
#include "pagemovie/SwfRenderer.h"
#include "TargetRow.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {
const QSize kPreview(1080, 1440);
QByteArray g_movieBytes;
SwfMoviePtr g_movie;
QByteArray g_jpeg;
double g_scale = 1;

void vectorDraw(benchmark::State& state) {
    for (auto _ : state) {
        QImage img = SwfRenderer::renderScaled(*g_movie, g_scale, Qt::black);
        benchmark::DoNotOptimize(img.constBits());
    }
}

// As the page-preview worker draws: nothing cached from an earlier draw.
void vectorDrawCold(benchmark::State& state) {
    for (auto _ : state) {
        g_movie->clearCaches();
        QImage img = SwfRenderer::renderScaled(*g_movie, g_scale, Qt::black);
        benchmark::DoNotOptimize(img.constBits());
    }
}

void jpegDecode(benchmark::State& state) {
    for (auto _ : state) {
        QImage img = QImage::fromData(g_jpeg, "JPEG");
        benchmark::DoNotOptimize(img.constBits());
    }
}

void zoomedScreen(benchmark::State& state) {
    const double zoom = g_scale * 16;
    const QSizeF page = g_movie->frameSize() * zoom;
    // A screen in the middle of the page: body text, rules and a photo edge.
    const QPointF origin(page.width() * 0.45, page.height() * 0.5);
    for (auto _ : state) {
        g_movie->clearCaches();
        QImage img(kPreview, QImage::Format_RGB32);
        img.fill(Qt::black);
        QPainter p(&img);
        p.translate(-origin);
        SwfRenderer::render(p, *g_movie, QTransform::fromScale(zoom, zoom), QRectF(origin, QSizeF(kPreview)));
        p.end();
        benchmark::DoNotOptimize(img.constBits());
    }
}

void loadMovie(benchmark::State& state) {
    for (auto _ : state) {
        SwfLoadResult r = SwfLoader::loadBytes(g_movieBytes);
        benchmark::DoNotOptimize(r.movie.get());
    }
}

// A page of the drawing-to-movie driver at one scale ("front_page_2x").
struct DriverPage {
    std::string name;
    QByteArray bytes;
    SwfMoviePtr movie;
    QByteArray jpeg;
    double scale = 1;
};
std::vector<DriverPage> g_pages;

void driverDraw(benchmark::State& state, const DriverPage* page) {
    for (auto _ : state) {
        page->movie->clearCaches();
        QImage img = SwfRenderer::renderScaled(*page->movie, page->scale, Qt::black);
        benchmark::DoNotOptimize(img.constBits());
    }
}

void driverJpeg(benchmark::State& state, const DriverPage* page) {
    for (auto _ : state) {
        QImage img = QImage::fromData(page->jpeg, "JPEG");
        benchmark::DoNotOptimize(img.constBits());
    }
}

void driverLoad(benchmark::State& state, const DriverPage* page) {
    for (auto _ : state) {
        SwfLoadResult r = SwfLoader::loadBytes(page->bytes);
        benchmark::DoNotOptimize(r.movie.get());
    }
}

// Keeps the mean time of each benchmark for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.iterations > 0)
                seconds[run.benchmark_name()] = run.real_accumulated_time / double(run.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
};
}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    g_movieBytes = newspaperPage(810, 1080);
    const SwfLoadResult r = SwfLoader::loadBytes(g_movieBytes);
    if (!r.ok()) {
        std::fprintf(stderr, "page movie does not load: %s\n", qPrintable(r.error));
        return 1;
    }
    g_movie = r.movie;
    const QSizeF frame = g_movie->frameSize();
    g_scale = std::min(kPreview.width() / frame.width(), kPreview.height() / frame.height());
    // The same page as a JPEG of the same size, at the encoder's default quality.
    const QImage page = SwfRenderer::renderScaled(*g_movie, g_scale, Qt::black);
    QBuffer buffer(&g_jpeg);
    buffer.open(QIODevice::WriteOnly);
    page.save(&buffer, "JPEG");
    std::printf("page movie: %lld bytes, %d x %d at %.3f; JPEG: %lld bytes\n", qint64(g_movieBytes.size()),
                page.width(), page.height(), g_scale, qint64(g_jpeg.size()));

    benchmark::RegisterBenchmark("vector_draw_1080x1440", vectorDrawCold)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("vector_redraw_1080x1440", vectorDraw)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("jpeg_decode_1080x1440", jpegDecode)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("zoom16_screen_1080x1440", zoomedScreen)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("load_page_movie", loadMovie)->Unit(benchmark::kMillisecond);
    const QSize driverSize(1190, 1684);
    const std::pair<const char*, QByteArray (*)()> kinds[] = {{"front_page", outlinedFrontPage},
                                                              {"small_print", outlinedSmallPrintPage},
                                                              {"curved_rings", curvedRingsPage}};
    g_pages.reserve(std::size(kinds) * 2);
    for (const auto& [name, make] : kinds) {
        const QByteArray bytes = make();
        const SwfLoadResult loaded = SwfLoader::loadBytes(bytes);
        if (!loaded.ok()) {
            std::fprintf(stderr, "%s does not load: %s\n", name, qPrintable(loaded.error));
            return 1;
        }
        for (const int times : {1, 2}) {
            DriverPage page;
            page.name = std::string(name) + "_" + std::to_string(times) + "x";
            page.bytes = bytes;
            page.movie = loaded.movie;
            page.scale = times * driverSize.width() / page.movie->frameSize().width();
            const QImage drawn = SwfRenderer::renderScaled(*page.movie, page.scale, Qt::black);
            QBuffer out(&page.jpeg);
            out.open(QIODevice::WriteOnly);
            drawn.save(&out, "JPEG");
            std::printf("%s: %lld bytes, %d x %d; JPEG: %lld bytes\n", page.name.c_str(),
                        qint64(page.bytes.size()), drawn.width(), drawn.height(), qint64(page.jpeg.size()));
            g_pages.push_back(std::move(page));
        }
    }
    for (const DriverPage& page : g_pages) {
        benchmark::RegisterBenchmark(("vector_draw_" + page.name).c_str(), driverDraw, &page)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("jpeg_decode_" + page.name).c_str(), driverJpeg, &page)
            ->Unit(benchmark::kMillisecond);
        // The movie is the same at both scales: loaded once.
        if (page.name.ends_with("_1x"))
            benchmark::RegisterBenchmark(("load_" + page.name).c_str(), driverLoad, &page)
                ->Unit(benchmark::kMillisecond);
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    auto time = [&](const char* name) {
        const auto it = reporter.seconds.find(name);
        return it == reporter.seconds.end() ? 0.0 : it->second;
    };
    const double vector = time("vector_draw_1080x1440"), jpeg = time("jpeg_decode_1080x1440"),
                 zoom = time("zoom16_screen_1080x1440"), redraw = time("vector_redraw_1080x1440");
    printRatioTarget("page movie preview 1080x1440 / JPEG decode", vector * 1e3, jpeg * 1e3, "ms", 3.0);
    if (redraw > 0 && jpeg > 0)
        std::printf("vector redraw (glyph pictures cached) %.2f ms / JPEG decode = %.2f\n", redraw * 1e3,
                    redraw / jpeg);
    printRatioTarget("page movie 16x zoomed screen / whole page", zoom * 1e3, vector * 1e3, "ms", 1.0);
    for (const DriverPage& page : g_pages) {
        printRatioTarget("page movie " + page.name + " / JPEG decode", time(("vector_draw_" + page.name).c_str()) * 1e3,
                         time(("jpeg_decode_" + page.name).c_str()) * 1e3, "ms", 1.5);
        if (page.name.ends_with("_1x"))
            std::printf("%s load %.2f ms\n", page.name.c_str(), time(("load_" + page.name).c_str()) * 1e3);
    }
    benchmark::Shutdown();
    return 0;
}
