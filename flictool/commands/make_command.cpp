/*
 * Turns the inputs of one job into a single FLI or FLC file. The kind of input is settled first,
 * then a FLIC input is re-encoded record by record, while GIF, WebP and PNG frames are read into
 * memory, brought to indices and palettes, and given one common delay. Both paths build their
 * encoder settings in one place and feed an encoder that writes into MakeOutput. The encoder must
 * be finished before the output is committed, and the summary is reported only after the commit.
 */
#include "flictool/commands/make_command.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numeric>

#include "flictool/commands/commands.h"
#include "flictool/commands/make_inputs.h"
#include "flictool/frame_walk.h"
#include "flictool/input_file.h"
#include "flictool/interrupt.h"
#include "flictool/output_file.h"
#include "flictool/tool_error.h"
#include "hostlib/display_name.h"
#include "writer/flic_encoder.h"

namespace flictool {

namespace {

namespace fs = std::filesystem;

constexpr double DefaultDelayMs = 100;  // PNG frames carry no delay of their own

// Six significant digits with trailing zeros dropped: 100 gives "100" and 100/7 gives "14.2857".
std::string millis(double ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", ms);
    return text;
}

// Where the encoder's bytes go: the output file as it is written, or memory first when the
// output cannot seek back to its header (standard output, a pipe).
class MakeOutput {
public:
    // The seek by zero moves nothing and only asks whether the file can seek. Standard output goes
    // to memory without being asked, even if it happens to be redirected to a file that could.
    // Exactly one of sink_ and memory_ is set afterwards.
    explicit MakeOutput(JobContext& context)
        : file_(context.job.output, context.job.input, OutputFile::Publish::OnCommit, context.job.force),
          name_(displayName(context.job.output))
    {
        if (!file_.toStandardOutput() && std::fseek(file_.file(), 0, SEEK_CUR) == 0) {
            sink_ = std::make_unique<flicwrite::FileSink>(file_.file(), name_);
        } else {
            memory_ = std::make_unique<flicwrite::MemorySink>();
        }
    }
    flicwrite::ByteSink& sink() { return memory_ ? static_cast<flicwrite::ByteSink&>(*memory_) : *sink_; }
    // Call it once the encoder has finished. Bytes held in memory are written out in one go first,
    // and a short write throws before file_ is committed; with a FileSink the bytes are in the
    // file already.
    void commit()
    {
        if (memory_ && !memory_->bytes.empty() &&
            std::fwrite(memory_->bytes.data(), 1, memory_->bytes.size(), file_.file()) != memory_->bytes.size())
            throw ToolError(ExitUsageOrIo, name_ + ": cannot write it");
        file_.commit();
    }
    bool toStandardOutput() const { return file_.toStandardOutput(); }

private:
    // sink_ writes through the FILE that file_ owns, so file_ is declared first: it is built
    // before the sink and destroyed after it.
    OutputFile file_;
    std::string name_;
    std::unique_ptr<flicwrite::FileSink> sink_;
    std::unique_ptr<flicwrite::MemorySink> memory_;
};

// The input's kind, once for all inputs: several inputs are PNG frames.
InputKind kindOf(const MakeOptions& options)
{
    if (options.inputs.size() == 1 && fs::is_directory(options.inputs[0])) return InputKind::Png;
    for (const fs::path& input : options.inputs) {
        if (!fs::exists(input)) throw ToolError(ExitBadInput, displayName(input) + ": no such file");
        const InputKind kind = sniffInput(input);
        if (kind == InputKind::Unknown)
            throw ToolError(ExitBadInput, displayName(input) + ": not an animated GIF, WebP, a PNG or a FLIC file");
        if (options.inputs.size() > 1 && kind != InputKind::Png)
            throw ToolError(ExitUsageOrIo, displayName(input) + ": several inputs must all be PNG frames");
        if (options.inputs.size() == 1) return kind;
    }
    return InputKind::Png;
}

// --fli or --flc, else the output's extension, else the input's kind (FLC for pictures).
bool writesFli(const MakeOptions& options, const fs::path& output, bool inputIsFli)
{
    if (options.fli) return *options.fli;
    std::string extension = output.extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".fli") return true;
    if (extension == ".flc") return false;
    return inputIsFli;
}

// A FLIC file has one delay. Frames of different delays are held by repeating them at the
// delays' common step when that is coarse enough; else every frame gets the commonest delay.
struct Timing {
    double delayMs = DefaultDelayMs;
    std::vector<uint32_t> repeats;  // how many records show each frame
    std::string note;
};

// Returns one repeat count for each delay, in order, so repeats can be indexed by frame. The note
// stays empty when all delays agree and nothing was compromised.
Timing timingOf(const std::vector<double>& delays)
{
    Timing timing;
    timing.repeats.assign(delays.size(), 1);
    if (delays.empty()) return timing;
    timing.delayMs = delays[0];
    if (std::all_of(delays.begin(), delays.end(), [&](double d) { return d == delays[0]; })) return timing;
    uint64_t step = 0, records = 0;
    // Starting from 0 works because gcd(0, x) is x, and a frame with a delay of 0 leaves the step
    // as it is. Delays are rounded to whole milliseconds first.
    for (double d : delays) step = std::gcd(step, static_cast<uint64_t>(std::llround(d)));
    if (step >= 10)
        for (double d : delays) records += std::max<uint64_t>(1, static_cast<uint64_t>(std::llround(d)) / step);
    // Repeating is accepted only if the step is at least 10 ms, the records are at most four times
    // the frames, and the encoder's limit holds. Delays of 100, 200 and 300 give a step of 100 and
    // 1 + 2 + 3 = 6 records, within 12. Delays of 40 and 50 give a step of 10 and 4 + 5 = 9
    // records, over 8, so they fall through to the commonest delay.
    if (step >= 10 && records <= 4 * delays.size() && records <= flicwrite::MaxFrames) {
        timing.delayMs = static_cast<double>(step);
        // The minimum of 1 keeps a frame whose delay is 0 from vanishing. This must stay the same
        // sum as the one for records above, which the note quotes.
        for (size_t i = 0; i < delays.size(); ++i)
            timing.repeats[i] = static_cast<uint32_t>(std::max<uint64_t>(1, static_cast<uint64_t>(std::llround(delays[i])) / step));
        timing.note = "the frames' delays differ and a FLIC file has one: every " + millis(timing.delayMs) +
                      " ms a frame, longer frames repeated (" + std::to_string(records) + " frames from " +
                      std::to_string(delays.size()) + ")";
        return timing;
    }
    std::map<double, size_t> counts;
    for (double d : delays) ++counts[d];
    // The map is ordered by delay and max_element returns the first of equals, so a tie goes to
    // the shortest delay: one frame each of 40 and 50 gives 40.
    timing.delayMs =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })->first;
    timing.note = "the frames' delays differ and a FLIC file has one: every frame is shown " + millis(timing.delayMs) + " ms";
    return timing;
}

// Refuses a delay that FLI would shift by more than 1 ms. 100 ms is exactly 7/70 s and passes; 40
// ms lies between 2/70 s (28.57) and 3/70 s (42.86), more than 1 ms from both, and is refused. The
// delay suggested in the message is a storable one rounded to a whole millisecond, so it is at
// most half a millisecond off.
void requireFliDelay(double delayMs)
{
    const flicwrite::StoredDelay stored = flicwrite::storedDelay(false, delayMs);
    if (std::fabs(stored.delayMs - delayMs) > 1.0)
        throw ToolError(ExitUsageOrIo, "FLI counts its delay in 1/70 s: " + millis(delayMs) + " ms would be stored as " +
                                           millis(stored.delayMs) + " ms; give --delay " + millis(std::round(stored.delayMs)) +
                                           " or write FLC");
}

// Shared by both paths. The frames argument is the number of records to be written, repeats
// included, because the direction split is worked out from it.
flicwrite::EncoderOptions encoderOptions(const MakeOptions& options, bool fli, uint32_t width, uint32_t height, double delayMs,
                                         uint32_t frames)
{
    flicwrite::EncoderOptions e;
    e.flc = !fli;
    e.width = width, e.height = height, e.delayMs = delayMs;
    e.stamp = options.stamp;
    e.ringFrame = options.ringFrame;
    e.strictCompat = options.strictCompat;
    if (fli) requireFliDelay(delayMs);
    if (options.directions != 0) {
        // Each direction must have the same number of frames: 112 frames in 8 directions make 14
        // each, while 110 are refused.
        if (frames % options.directions != 0)
            throw ToolError(ExitUsageOrIo, std::to_string(frames) + " frames do not make " + std::to_string(options.directions) +
                                               " directions of equal length");
        const uint32_t each = frames / options.directions;
        if (each > 0xFFFF) throw ToolError(ExitUsageOrIo, "too many frames in each direction");
        // One direction's whole run in milliseconds, such as 14 frames of 80 ms for 1120. The
        // field has 16 bits, so a longer cycle is held at 65535 below rather than wrapping round.
        const double cycle = std::round(each * delayMs);
        e.directions = flicwrite::DirectionLayout{options.directions,
                                                  static_cast<uint16_t>(each),
                                                  0,
                                                  0,
                                                  static_cast<uint16_t>(width),
                                                  static_cast<uint16_t>(height),
                                                  static_cast<uint16_t>(std::min(cycle, 65535.0))};
    }
    return e;
}

// Shows the stored delay from the encoder's summary, not the requested one, so the line tells what
// the file really plays at.
std::string summaryLine(const MakeOptions& options, const fs::path& output, const flicwrite::EncodeSummary& summary, bool fli,
                        uint32_t width, uint32_t height)
{
    std::string line = "make: " + displayName(output) + ": " + std::to_string(summary.frames) + " frames of " + std::to_string(width) +
                       " x " + std::to_string(height) + ", " + (fli ? "FLI" : "FLC") + ", " + millis(summary.storedDelayMs) +
                       " ms a frame, " + std::to_string(summary.fileBytes) + " bytes";
    if (options.directions != 0) line += ", " + std::to_string(options.directions) + " directions";
    return line;
}

// Copies indices and palettes as they are, without going through colours, so a palette change
// between frames is kept. The container is absent for some inputs, and those count as FLC when
// neither an option nor the extension decides.
void makeFromFlic(JobContext& context, const MakeOptions& options, MakeOutput& output)
{
    InputFile input = openInput(context, options.allRecords);
    const AnimationInfo& info = input.animation->info();
    const bool fli = writesFli(options, context.job.output, input.container && !input.container->flc);
    // The input's delay exactly, in 1/7000 s, unless another is asked for.
    const double delayMs = options.delayMs.value_or(static_cast<double>(input.delayTicks()) / 7.0);
    // This count must agree with the frames that forEachFrame walks below, since the direction
    // layout is computed from it before any frame is added.
    const uint32_t frames = options.allRecords ? info.frameCount : input.wholeFrames();
    std::unique_ptr<flicwrite::Encoder> encoder;
    try {
        flicwrite::EncoderOptions settings = encoderOptions(options, fli, info.width, info.height, delayMs, frames);
        settings.aspectX = static_cast<uint16_t>(info.aspectX), settings.aspectY = static_cast<uint16_t>(info.aspectY);
        encoder = std::make_unique<flicwrite::Encoder>(output.sink(), settings);
        ExportOptions walk;
        walk.allRecords = options.allRecords;
        forEachFrame(input, context, walk, [&](const FramePicture& frame, uint32_t) {
            encoder->addFrame(frame.pixels.data(), frame.pixels.size(), frame.palette.data(), frame.palette.size());
        });
        const flicwrite::EncodeSummary summary = encoder->finish();
        if (summary.delayRounded)
            context.warn("the delay of " + millis(delayMs) + " ms is stored as " + millis(summary.storedDelayMs) + " ms");
        output.commit();
        context.report(summaryLine(options, context.job.output, summary, fli, info.width, info.height));
    } catch (const flicwrite::WriteError& error) {
        throw ToolError(ExitBadInput, input.animation->name() + ": " + error.what());
    }
}

// Gathers all frames before the encoder starts, because the shared delay, the number of records
// and the palettes depend on the whole set.
void makeFromPictures(JobContext& context, const MakeOptions& options, InputKind kind, MakeOutput& output)
{
    const fs::path& first = options.inputs[0];
    InputPictures pictures = kind == InputKind::Gif                                  ? readGif(first)
                             : kind == InputKind::WebP                               ? readWebP(first)
                             : options.inputs.size() == 1 && fs::is_directory(first) ? readPngs(pngsInFolder(first))
                                                                                     : readPngs(options.inputs);
    stopIfInterrupted();
    // Palette PNGs are taken as they are, indices and palettes; everything else is colours.
    const bool indexed =
        std::all_of(pictures.frames.begin(), pictures.frames.end(), [](const InputFrame& f) { return f.palette.has_value(); });
    std::vector<IndexedFrame> frames;
    if (indexed) {
        for (InputFrame& f : pictures.frames) frames.push_back(IndexedFrame{std::move(f.indices), *f.palette});
    } else {
        std::vector<std::vector<uint8_t>> converted;  // palette PNGs among RGB ones, as colours
        std::vector<const std::vector<uint8_t>*> rgba;
        // rgba keeps the addresses of converted's elements, so converted must not reallocate while
        // it grows; without the reserve those pointers would dangle.
        converted.reserve(pictures.frames.size());
        for (InputFrame& f : pictures.frames) {
            if (f.palette) {
                // Filling with 255 leaves every alpha byte opaque, and the loop then overwrites
                // the three colour bytes of each pixel. Index 5 takes palette bytes 15 to 17.
                std::vector<uint8_t>& c = converted.emplace_back(f.indices.size() * 4, 255);
                for (size_t i = 0; i < f.indices.size(); ++i) std::copy_n(&(*f.palette)[3 * f.indices[i]], 3, &c[4 * i]);
                rgba.push_back(&c);
            } else {
                rgba.push_back(&f.rgba);
            }
        }
        PaletteResult result = paletteFrames(rgba, options.palette, options.transparent);
        if (!result.quantisationNote.empty()) context.warn("note: " + result.quantisationNote);
        frames = std::move(result.frames);
    }
    std::vector<double> delays;
    // The requested delay wins over the frame's own, and 100 ms stands in where a frame has
    // neither.
    for (const InputFrame& f : pictures.frames) delays.push_back(options.delayMs.value_or(f.delayMs.value_or(DefaultDelayMs)));
    // Frees the source pictures before encoding. It has to come after paletteFrames, which reads
    // them through pointers, and after the delays are collected.
    pictures.frames.clear();
    const Timing timing = timingOf(delays);
    if (!timing.note.empty()) context.warn("note: " + timing.note);
    const bool fli = writesFli(options, context.job.output, false);
    const uint32_t records = std::accumulate(timing.repeats.begin(), timing.repeats.end(), 0u);
    try {
        flicwrite::Encoder encoder(output.sink(),
                                   encoderOptions(options, fli, pictures.width, pictures.height, timing.delayMs, records));
        uint32_t done = 0;
        for (size_t i = 0; i < frames.size(); ++i) {
            // A held frame is added again as a full record of its own, so progress counts records
            // and not input frames.
            for (uint32_t r = 0; r < timing.repeats[i]; ++r) {
                stopIfInterrupted();
                encoder.addFrame(frames[i].indices.data(), frames[i].indices.size(), frames[i].palette.data(),
                                 frames[i].palette.size());
                context.progress.frame(++done, records);
            }
            // Releases the frame after its last repeat, so memory falls as the encoding goes on.
            frames[i] = IndexedFrame{};
        }
        const flicwrite::EncodeSummary summary = encoder.finish();
        if (summary.delayRounded)
            context.warn("note: the delay of " + millis(timing.delayMs) + " ms is stored as " + millis(summary.storedDelayMs) + " ms");
        output.commit();
        context.report(summaryLine(options, context.job.output, summary, fli, pictures.width, pictures.height));
    } catch (const flicwrite::WriteError& error) {
        throw ToolError(ExitBadInput, displayName(first) + ": " + error.what());
    }
}

}  // namespace

// Usage errors and unrecognised inputs are thrown before the output is opened. The check for empty
// inputs also protects the later uses of inputs[0].
void makeJob(JobContext& context, const MakeOptions& options)
{
    if (options.inputs.empty()) throw ToolError(ExitUsageOrIo, "make needs an input and an output");
    const InputKind kind = kindOf(options);
    if (options.allRecords && kind != InputKind::Flic) throw ToolError(ExitUsageOrIo, "--all-records is for FLIC inputs");
    // The output stays a temporary file until its commit, so any failure leaves nothing behind.
    MakeOutput output(context);
    if (kind == InputKind::Flic) {
        makeFromFlic(context, options, output);
    } else {
        makeFromPictures(context, options, kind, output);
    }
}

}  // namespace flictool
