#pragma once
// Runner steps for what the authoring subcommands do, on the loaded world and without writing a
// file: {"videoData": "video/videodata.txt"} reads the video-data file into the records,
// {"captureMarkers": true} takes every marker pose of the loaded scenes into its record. Each
// prints the records it changed.

namespace refit::host {
void registerAuthoringSteps();
} // namespace refit::host
