// Runs the plug-in tests inside a headless Qt application (QMovie needs one), with Qt's
// plug-in path at the build's plug-in and the build's module, unless told otherwise.
#include <gtest/gtest.h>

#include <QGuiApplication>

// Qt 5's offscreen platform never frees the screen and cursor it makes at start; the leak
// checker of the sanitizer build is told so. (Without that build nothing calls this.)
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\n"
           "leak:QScreen::QScreen\n"
           "leak:QPlatformScreen::QPlatformScreen\n"
           "leak:QWindowSystemInterface::handleScreenAdded\n"
           "leak:QPlatformCursor::QPlatformCursor\n"
           "leak:QtSharedPointer::ExternalRefCountData::getAndRef\n"
           "leak:QObject::QObject\n";
}

namespace {
void setDefault(const char* name, const char* value)
{
    if (!qEnvironmentVariableIsSet(name)) qputenv(name, value);
}
}  // namespace

int main(int argc, char** argv)
{
    setDefault("QT_QPA_PLATFORM", "offscreen");
    setDefault("QT_PLUGIN_PATH", FLIC_QT_PLUGIN_ROOT);
    setDefault("FLIC_READER_MODULE", FLIC_MODULE_PATH);
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
