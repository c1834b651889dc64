#pragma once
// The AR tracking engine as the exhibit sees it: tracked targets with a status and a pose, the
// handler base that shows a target's subtree when it is found and hides it when lost, the
// session's started and paused callbacks, and the camera device's focus modes. Statuses come
// from the image tracker (platform/ar/cv) or from scripts and tests.

#include "platform/ar/ArSession.h"
#include "platform/ar/CameraDevice.h"
#include "platform/ar/TargetEventHandler.h"
#include "platform/ar/TrackedTarget.h"
#include "platform/ar/TrackingStatus.h"
