// The image-format plug-in Qt finds in its imageformats folder: it answers for FLIC files and
// makes a FlicHandler for each one read.
#pragma once

#include <QImageIOPlugin>

class FlicPlugin final : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "flic.json")

public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override;
    QImageIOHandler* create(QIODevice* device, const QByteArray& format = QByteArray()) const override;
};
