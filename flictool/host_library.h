// The shared host-side library's names as the tool uses them.
#pragma once

#include "hostlib/animation.h"
#include "hostlib/display_name.h"
#include "hostlib/frame_picture.h"
#include "hostlib/host_error.h"
#include "hostlib/module_loader.h"

namespace flictool {

using flichost::Animation;
using flichost::AnimationInfo;
using flichost::displayName;
using flichost::FramePicture;
using flichost::HostError;
using flichost::LoadedModule;
using flichost::Palette;

}  // namespace flictool
