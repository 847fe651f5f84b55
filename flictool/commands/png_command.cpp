#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "flictool/commands/commands.h"
#include "flictool/frame_walk.h"
#include "flictool/host_library.h"
#include "flictool/input_file.h"
#include "flictool/output_file.h"
#include "flictool/pictures/frame_shape.h"
#include "flictool/tool_error.h"
#include "flictool/writers/png_writer.h"

namespace flictool {

namespace {

std::string frameName(uint32_t number)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame-%04u.png", number);
    return name;
}

bool isFrameName(const std::string& name)
{
    static const std::regex pattern("frame-[0-9]{4,}\\.png");
    return std::regex_match(name, pattern);
}

// A directory that this run made is removed again when the export fails.
class OutputDirectory {
public:
    explicit OutputDirectory(const std::filesystem::path& path) : path_(path)
    {
        if (path == "-") throw ToolError(ExitUsageOrIo, "png writes a directory of frames, not standard output");
        if (::mkdir(path.c_str(), 0777) == 0) {
            made_ = true;
        } else if (errno != EEXIST || !std::filesystem::is_directory(path)) {
            throw ToolError(ExitUsageOrIo,
                            displayName(path) + ": cannot make the directory: " + std::strerror(errno == EEXIST ? ENOTDIR : errno));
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

bool isInputOfTheRun(const JobContext& context, const std::filesystem::path& path)
{
    struct stat candidate {};
    if (::stat(path.c_str(), &candidate) != 0) return false;
    for (const Job& job : context.run) {
        struct stat input {};
        if (::stat(job.input.c_str(), &input) == 0 && input.st_dev == candidate.st_dev && input.st_ino == candidate.st_ino)
            return true;
    }
    return false;
}

// Frames of an earlier export that this one did not write would pass for part of it; a file
// the run reads (this job's input or a later job's) is left alone, whatever its name.
size_t removeStaleFrames(const JobContext& context, const std::filesystem::path& directory, const std::set<std::string>& written)
{
    size_t removed = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        const std::string name = entry.path().filename().string();
        if (!isFrameName(name) || written.count(name) > 0 || entry.is_directory(error)) continue;
        if (isInputOfTheRun(context, entry.path())) continue;
        if (::unlink(entry.path().c_str()) == 0) ++removed;
    }
    return removed;
}

}  // namespace

void pngJob(JobContext& context, const ExportOptions& options)
{
    InputFile input = openInput(context, options.allRecords);
    input.animation->requireExportable();
    const FrameShape shape(input.animation->info(), options, input.animation->name());
    const std::filesystem::path& directoryPath = context.job.output;
    OutputDirectory directory(directoryPath);

    // Every frame is finished under a temporary name as it comes, and all are renamed together
    // at the end, so a failure at frame k leaves none of frames 1 to k - 1 either.
    std::vector<std::unique_ptr<OutputFile>> frames;
    std::set<std::string> names;
    std::optional<uint8_t> transparent;
    const FrameRange written = forEachFrame(input, context, options, [&](const FramePicture& frame, uint32_t number) {
        names.insert(frameName(number));
        frames.push_back(std::make_unique<OutputFile>(directoryPath / frameName(number), context.job.input, OutputFile::Publish::Later,
                                                      context.job.force));
        // Pictures made smaller by averaging have colours of their own: RGB.
        if (shape.averaged()) {
            const RgbPicture picture = shape.rgbPicture(frame);
            writeRgbPng(*frames.back(), picture.width, picture.height, picture.rgb, shape.aspect());
        } else {
            const FramePicture picture = shape.palettePicture(frame);
            if (options.transparent && !transparent) transparent = options.transparent->indexFor(picture);
            writePalettePng(*frames.back(), picture, shape.aspect(), transparent);
        }
    });
    for (auto& frame : frames) frame->publish();
    directory.keep();
    const size_t stale = removeStaleFrames(context, directoryPath, names);

    std::string line = "wrote " + displayName(directoryPath / frameName(written.first)) +
                       (written.last == written.first ? "" : " to " + frameName(written.last)) + " (" + frameCountText(frames.size()) +
                       ")";
    if (stale > 0) line += "; removed " + frameCountText(stale) + " of an earlier export";
    context.report(line);
}

}  // namespace flictool
