#include "desktop/qt/flic_plugin.h"

#include "desktop/qt/flic_handler.h"

QImageIOPlugin::Capabilities FlicPlugin::capabilities(QIODevice* device, const QByteArray& format) const
{
    if (format == "flc" || format == "fli") return CanRead;
    // Other programs' .cel files (paint-program cels) are left to them: a .cel is ours only
    // when its content is FLIC.
    if (!format.isEmpty() && format != "cel") return {};
    if (device == nullptr) return format.isEmpty() ? Capabilities() : Capabilities(CanRead);
    if (!device->isOpen() || FlicHandler::formatByContent(device).isEmpty()) return {};
    return CanRead;
}

QImageIOHandler* FlicPlugin::create(QIODevice* device, const QByteArray& format) const
{
    auto* handler = new FlicHandler;
    handler->setDevice(device);
    // Recognised by content, the file is named by its magic rather than its suffix.
    const bool ours = format == "flc" || format == "fli" || format == "cel";
    const QByteArray byContent = FlicHandler::formatByContent(device);
    handler->setFormat(ours || byContent.isEmpty() ? format : byContent);
    return handler;
}
