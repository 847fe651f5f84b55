// What the Qt plug-in tests share: golden checksums, frames read through QImageReader, devices
// that behave as pipes or as huge files, and the plug-in's warnings caught.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QImageReader>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <string>
#include <vector>

#include "testkit/flic_writer.h"

namespace qtflic {

struct GoldenFile {
    std::string name;
    int width = 0, height = 0, frames = 0, delayMs = 0, aspectX = 0, aspectY = 0;
    std::vector<std::string> md5;  // per frame, as RGB24
};
std::vector<GoldenFile> goldenFiles();

// MD5 of the picture as RGB24, top row first, the way golden.json counts.
std::string rgbChecksum(const QImage& image);
// Every frame read() serves until canRead() says no more (at most `limit`), in order.
std::vector<QImage> readFrames(QImageReader& reader, int limit = 100000);

QByteArray toQt(const flictest::Bytes& bytes);
QByteArray fileBytes(const std::filesystem::path& path);

// Reads like a pipe: no seeking, no size.
class SequentialDevice final : public QIODevice {
public:
    explicit SequentialDevice(QByteArray data) : data_(std::move(data)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* destination, qint64 count) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray data_;
    qint64 position_ = 0;
};

// `size` bytes that begin with `head` and are zeros after it, without holding them.
class HugeDevice final : public QIODevice {
public:
    HugeDevice(QByteArray head, qint64 size, bool sequential);
    bool isSequential() const override { return sequential_; }
    qint64 size() const override { return sequential_ ? 0 : size_; }
    // Bytes handed out so far, seeks back and forth included.
    qint64 bytesRead() const { return served_; }

protected:
    qint64 readData(char* destination, qint64 count) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray head_;
    qint64 size_;
    bool sequential_;
    qint64 served_ = 0;
};

// Collects the warnings the plug-in logs while it lives.
class CaughtWarnings {
public:
    CaughtWarnings();
    ~CaughtWarnings();
    CaughtWarnings(const CaughtWarnings&) = delete;
    CaughtWarnings& operator=(const CaughtWarnings&) = delete;
    QString all() const { return messages_.join('\n'); }

private:
    QStringList messages_;
};

}  // namespace qtflic
