#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

#include "flictool/host_library.h"
#include "flictool/commands.h"
#include "flictool/frame_walk.h"
#include "flictool/output_file.h"
#include "flictool/png_writer.h"
#include "flictool/tool_error.h"

namespace flictool {

namespace {

std::string frameName(uint32_t number)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame-%04u.png", number);
    return name;
}

// A directory that this run made is removed again when the export fails.
class OutputDirectory {
public:
    explicit OutputDirectory(const std::filesystem::path& path) : path_(path)
    {
        if (::mkdir(path.c_str(), 0777) == 0) {
            made_ = true;
        } else if (errno != EEXIST || !std::filesystem::is_directory(path)) {
            throw ToolError(ExitUsageOrIo, displayName(path) + ": cannot make the directory: " +
                                               std::strerror(errno == EEXIST ? ENOTDIR : errno));
        }
    }
    ~OutputDirectory()
    {
        if (made_ && !kept_) ::rmdir(path_.c_str());
    }
    OutputDirectory(const OutputDirectory&) = delete;
    OutputDirectory& operator=(const OutputDirectory&) = delete;
    void keep() { kept_ = true; }

private:
    std::filesystem::path path_;
    bool made_ = false;
    bool kept_ = false;
};

// Each frame is written under a temporary name as it comes; all are renamed together at the end,
// so a failure at frame k leaves none of frames 1 to k - 1 either.
class PendingFrame {
public:
    explicit PendingFrame(const std::filesystem::path& target)
        // Built by appending: GCC 12 warns falsely (-Wrestrict) on "." + std::string at -O3.
        : temporary_(target.parent_path() / std::string(".").append(target.filename().string()).append(".part")),
          target_(target)
    {
    }
    ~PendingFrame() { if (!done_) std::remove(temporary_.c_str()); }
    PendingFrame(const PendingFrame&) = delete;
    PendingFrame& operator=(const PendingFrame&) = delete;

    const std::filesystem::path& temporary() const { return temporary_; }
    void moveIntoPlace()
    {
        if (std::rename(temporary_.c_str(), target_.c_str()) != 0)
            throw ToolError(ExitUsageOrIo, displayName(target_) + ": cannot write it: " + std::strerror(errno));
        done_ = true;
    }

private:
    std::filesystem::path temporary_;
    std::filesystem::path target_;
    bool done_ = false;
};

}  // namespace

int runPng(const LoadedModule& module, const PngOptions& options)
{
    Animation animation(module, options.file);
    animation.requireExportable();
    const FrameRange range = resolveFrameRange(options.frames, animation.info().frameCount, displayName(options.file));

    OutputDirectory directory(options.outputDirectory);
    std::vector<std::unique_ptr<PendingFrame>> pending;
    forEachFrame(animation, range, "png", [&](const FramePicture& frame, uint32_t number) {
        const std::filesystem::path target = options.outputDirectory / frameName(number);
        // The frame goes to its own temporary file first; OutputFile renames it to the
        // pending name, which becomes the final one only when every frame is there.
        pending.push_back(std::make_unique<PendingFrame>(target));
        OutputFile output(pending.back()->temporary());
        writePalettePng(output, frame);
    });
    for (auto& frame : pending) frame->moveIntoPlace();
    directory.keep();

    std::cout << "wrote " << displayName(options.outputDirectory / frameName(range.first)) << " to "
              << frameName(range.last) << " (" << pending.size() << " frames)\n";
    return ExitOk;
}

}  // namespace flictool
