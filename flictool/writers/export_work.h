// The most pixel work an animated export spends on one file. Frames that change the whole
// picture can cost a few bytes each (a palette entry, a cleared screen), so without a bound a
// file of kilobytes could keep an encoder busy for hours: each file gets a fixed allowance and
// more for each of its bytes. Trial encodings, which only make a frame smaller, draw on their
// own allowance and a cap per frame, and are left out when those run dry; the encodings
// the output needs stop the export, with a message, once past the file's bound.
#pragma once

#include <cstdint>
#include <string>

namespace flictool {

class ExportWork {
public:
    // Pixels every file may have encoded, and more for each byte of the file.
    static constexpr uint64_t Allowance = uint64_t{256} << 20;
    static constexpr uint64_t PerFileByte = 1024;
    // Trial pixels one frame may spend on choosing its coding.
    static constexpr uint64_t TrialsPerFrame = uint64_t{64} << 20;

    // name starts the message of the refusal; the trials may spend as much as the encodings.
    ExportWork(uint64_t fileBytes, std::string name, uint64_t allowance = Allowance);

    // Charges the pixels a frame's output encodes; throws ToolError (bad input) naming the
    // file and the frame once the file's bound is passed.
    void encode(uint64_t pixels);
    // A new frame's trial cap.
    void startFrame() { frameTrialsLeft_ = TrialsPerFrame; }
    // Takes a trial of that many pixels from the frame's and the file's trial allowances;
    // false, taking nothing, when either has too little left.
    bool trial(uint64_t pixels);
    // Whether trials of that many pixels would be taken now.
    bool affords(uint64_t pixels) const { return pixels <= frameTrialsLeft_ && pixels <= trialsLeft_; }

    uint64_t bound() const { return bound_; }

private:
    std::string name_;
    uint64_t bound_;
    uint64_t encoded_ = 0;
    uint64_t trialsLeft_;
    uint64_t frameTrialsLeft_ = TrialsPerFrame;
    uint32_t frames_ = 0;
};

}  // namespace flictool
