/*
 * Gives the plug-in tests their expected values, their input devices and a record of logged
 * warnings. Entries parsed from golden.json carry one MD5 per frame, to be compared with the
 * checksum of a frame read through QImageReader. The devices answer QIODevice's reads from memory,
 * and the huge one also counts what it hands out. Warnings pass through a message handler that
 * finds its list through two variables shared by the whole file, so only one catcher may live at a
 * time.
 */
#include "desktop/qt/tests/qt_test_kit.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstring>

#include "testkit/shared_files.h"

namespace qtflic {

// A file that cannot be opened or parsed gives an empty list, so callers have to check for that. A
// missing number becomes 0.
std::vector<GoldenFile> goldenFiles()
{
    QFile file(QString::fromStdString((flictest::sharedFlicDir() / "golden.json").string()));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QJsonObject files = QJsonDocument::fromJson(file.readAll()).object().value("files").toObject();
    std::vector<GoldenFile> golden;
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QJsonObject info = it.value().toObject();
        GoldenFile entry;
        entry.name = it.key().toStdString();
        entry.width = info.value("width").toInt();
        entry.height = info.value("height").toInt();
        entry.frames = info.value("frames").toInt();
        entry.delayMs = info.value("frame_delay_ms").toInt();
        entry.aspectX = info.value("aspect").toArray().at(0).toInt();
        entry.aspectY = info.value("aspect").toArray().at(1).toInt();
        for (const auto& sum : info.value("rgb24_md5").toArray()) entry.md5.push_back(sum.toString().toStdString());
        golden.push_back(entry);
    }
    return golden;
}

std::string rgbChecksum(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    QCryptographicHash hash(QCryptographicHash::Md5);
    // Added row by row because QImage pads each row to a multiple of 4 bytes: 9 pixels take 27
    // bytes in a row of 28, and the padding must stay out of the sum.
    for (int y = 0; y < rgb.height(); ++y)
        hash.addData(QByteArray::fromRawData(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3));
    return hash.result().toHex().toStdString();
}

std::vector<QImage> readFrames(QImageReader& reader, int limit)
{
    std::vector<QImage> frames;
    while (static_cast<int>(frames.size()) < limit && reader.canRead()) {
        QImage frame = reader.read();
        if (frame.isNull()) break;
        frames.push_back(frame);
    }
    return frames;
}

QByteArray toQt(const flictest::Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
}

QByteArray fileBytes(const std::filesystem::path& path) { return toQt(flictest::readFile(path)); }

qint64 SequentialDevice::readData(char* destination, qint64 count)
{
    // A sequential device has no usable pos(), so the place is kept here. At the end n is 0.
    const qint64 n = std::min(count, data_.size() - position_);
    std::memcpy(destination, data_.constData() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

HugeDevice::HugeDevice(QByteArray head, qint64 size, bool sequential) : head_(std::move(head)), size_(size), sequential_(sequential)
{
    // Unbuffered, so that the bytes counted are those the plug-in asked for.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 HugeDevice::readData(char* destination, qint64 count)
{
    // On a pipe the bytes served are also the position. On a seekable device they only count,
    // since a seek back serves bytes again.
    const qint64 at = sequential_ ? served_ : pos();
    const qint64 n = std::max<qint64>(0, std::min(count, size_ - at));
    std::memset(destination, 0, static_cast<size_t>(n));
    // The zeros are laid first and the head goes over them: with a head of 100 bytes, a read of 20
    // at 90 gets 10 bytes of it and 10 zeros.
    if (at < head_.size())
        std::memcpy(destination, head_.constData() + at, static_cast<size_t>(std::min<qint64>(n, head_.size() - at)));
    served_ += n;
    return n;
}

namespace {
// Qt takes a plain function as handler, with no object attached, so the list is reached from here.
QStringList* caught = nullptr;
QtMessageHandler previous = nullptr;

void collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (caught != nullptr && type == QtWarningMsg) caught->append(message);
    if (previous != nullptr) previous(type, context, message);
}
}  // namespace

CaughtWarnings::CaughtWarnings()
{
    caught = &messages_;
    previous = qInstallMessageHandler(collect);
}

CaughtWarnings::~CaughtWarnings()
{
    // The old handler returns first, so no message arrives here once the list is gone.
    qInstallMessageHandler(previous);
    caught = nullptr;
}

}  // namespace qtflic
