#include "flictool/frame_walk.h"

#include "flictool/interrupt.h"
#include "flictool/progress.h"

namespace flictool {

void forEachFrame(Animation& animation, const FrameRange& range, const std::string& label,
                  const std::function<void(const FramePicture&, uint32_t)>& visit)
{
    Progress progress(label, range.last - range.first + 1);
    animation.goToFrame(range.first);
    FramePicture picture;
    for (uint32_t number = range.first;; ++number) {
        stopIfInterrupted();
        animation.readFrame(picture);
        visit(picture, number);
        progress.show(number - range.first + 1);
        if (number == range.last) break;
        animation.advance(1);
    }
}

}  // namespace flictool
