// refit: the exhibit host. `refit run` plays the exhibit; `refit play` plays a scene under a
// script and prints JSON lines; the authoring tools are subcommands too, one file each.

#include "RegisterAll.h"
#include "platform/window/ShaderCache.h"
#include "refit/AuthoringSteps.h"
#include "refit/Command.h"
#include "refit/InputSteps.h"
#include "refit/VisitSteps.h"

int main(int argc, char** argv) {
    // First, while the process has one thread: it may set an environment variable.
    refit::keepShaderCacheWritable();
    refit::registerAll();
    refit::host::registerInputSteps();
    refit::host::registerAuthoringSteps();
    refit::host::registerVisitSteps();
    using namespace refit::host;
    return runCommandLine(argc, argv,
                          {addRunCommand, addPlayCommand, addGenerateSpecimenCommand,
                           addVideoDataCommand, addCaptureMarkersCommand, addCheckCommand,
                           addSchemaCommand, addMakeTargetCommand, addImportSpecimenCommand,
                           addMakeTitleModelCommand, addMakeClipsCommand});
}
