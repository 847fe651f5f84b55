// Asks KIO's preview job, as Dolphin does, for the thumbnail of each file named, and compares
// it with the file's frame 1 (or its postage stamp) read through libflic, both scaled to the
// thumbnail's size. Prints one line per file; exits 1 when a file has no such thumbnail.
//   kde_preview_check [--measure] FILE...    (--measure: report only, always exit 0)
#include <KIO/PreviewJob>

#include <KFileItem>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "flic.h"

namespace {

// Smooth scalers differ by a few levels; another frame or a film strip differs by far more.
constexpr double Tolerance = 4.0;

// A ".F" file is Fortran source to the system's file type database unless the FLIC type claims
// "*.F" case-sensitively; KIO then rightly makes no picture of it. Such files are reported, and
// fail only when the database takes them as FLIC and the thumbnail is still wrong.
bool fortranByName(const KFileItem& item)
{
    return item.name().endsWith(QLatin1String(".F")) && item.mimetype() != QLatin1String("video/x-flic");
}

QImage frameOne(const QString& path, bool stamp)
{
    flic_animation* animation = nullptr;
    if (flic_open_file(QFile::encodeName(path).constData(), nullptr, &animation) != FLIC_OK) return {};
    QImage image;
    if (!stamp) {
        image = QImage(int(flic_width(animation)), int(flic_height(animation)), QImage::Format_RGBA8888);
        flic_frame_rgba(animation, image.bits(), size_t(image.sizeInBytes()));
    } else if (flic_has_stamp(animation)) {
        image = QImage(int(flic_stamp_width(animation)), int(flic_stamp_height(animation)), QImage::Format_RGBA8888);
        flic_stamp_rgba(animation, image.bits(), size_t(image.sizeInBytes()));
    }
    flic_close(animation);
    return image;
}

// The largest mean difference per colour component (0..255) of eight upright bands, with
// `reference` scaled to `thumbnail`: a film strip down one side shows in its band.
double difference(const QImage& thumbnail, const QImage& reference)
{
    if (reference.isNull()) return 255;
    const QImage a = thumbnail.convertToFormat(QImage::Format_RGB32);
    const QImage b = reference.scaled(a.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    constexpr int Bands = 8;
    double sums[Bands] = {};
    int counts[Bands] = {};
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int band = x * Bands / a.width();
            sums[band] +=
                std::abs(qRed(p[x]) - qRed(q[x])) + std::abs(qGreen(p[x]) - qGreen(q[x])) + std::abs(qBlue(p[x]) - qBlue(q[x]));
            counts[band] += 3;
        }
    }
    double worst = 0;
    for (int band = 0; band < Bands; ++band) {
        if (counts[band] > 0) worst = std::max(worst, sums[band] / counts[band]);
    }
    return worst;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList paths = app.arguments().mid(1);
    const bool measure = !paths.isEmpty() && paths.first() == QLatin1String("--measure");
    if (measure) paths.removeFirst();
    if (paths.isEmpty()) {
        std::fprintf(stderr, "usage: kde_preview_check [--measure] FILE...\n");
        return 2;
    }

    KFileItemList items;
    for (const QString& path : paths) items.append(KFileItem(QUrl::fromLocalFile(path)));
    const QStringList plugins = KIO::PreviewJob::defaultPlugins();
    KIO::PreviewJob* job = KIO::filePreview(items, QSize(256, 256), &plugins);
    job->setIgnoreMaximumSize(true);
    std::map<QString, QImage> thumbnails;
    QObject::connect(job, &KIO::PreviewJob::gotPreview,
                     [&](const KFileItem& item, const QPixmap& preview) { thumbnails[item.localPath()] = preview.toImage(); });
    QObject::connect(job, &KIO::PreviewJob::failed,
                     [&](const KFileItem& item) { std::fprintf(stderr, "no thumbnail for %s\n", qPrintable(item.localPath())); });
    QObject::connect(job, &KJob::result, &app, [&](KJob* done) {
        if (done->error() != 0) std::fprintf(stderr, "the preview job failed: %s\n", qPrintable(done->errorString()));
        app.quit();
    });
    QTimer::singleShot(240000, &app, [&] {
        std::fprintf(stderr, "the preview job has not finished in 240 s\n");
        app.exit(1);
    });
    if (app.exec() != 0) return 1;

    int matched = 0;
    int excused = 0;
    for (const KFileItem& item : items) {
        const QString path = item.localPath();
        const auto found = thumbnails.find(path);
        const char* verdict = "no thumbnail";
        double frame = -1;
        double stamp = -1;
        if (found != thumbnails.end()) {
            frame = difference(found->second, frameOne(path, false));
            stamp = difference(found->second, frameOne(path, true));
            verdict = frame <= Tolerance ? "frame 1" : stamp <= Tolerance ? "stamp" : "another picture";
        }
        if (frame >= 0 && (frame <= Tolerance || stamp <= Tolerance)) {
            ++matched;
        } else if (fortranByName(item)) {
            ++excused;
            verdict = "not FLIC by name";
        }
        std::printf("%-40s %-20s %-16s %dx%d  differs from frame 1 by %.1f, from the stamp by %.1f\n",
                    qPrintable(QFileInfo(path).fileName()), qPrintable(item.mimetype()), verdict,
                    found != thumbnails.end() ? found->second.width() : 0, found != thumbnails.end() ? found->second.height() : 0,
                    frame, stamp);
    }
    std::printf("%d of %lld files have frame 1 or the stamp as their thumbnail; %d are not FLIC by name\n", matched,
                static_cast<long long>(items.size()), excused);
    return measure || matched + excused == items.size() ? 0 : 1;
}
