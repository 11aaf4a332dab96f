#pragma once

// Readies the video-playback back end (libmpv) once for the process: libmpv
// refuses to start unless numbers are formatted the C way (LC_NUMERIC "C"),
// which the QApplication constructor has just set from the environment. Call
// it after the QApplication exists. The app's own number formatting reads the
// system locale's name, not the C library's setting, so it is not affected.
// Gives whether libmpv is usable.
bool initVideoBackend();

// How many times the back end was started in this process (0 or 1).
int videoBackendStarts();
