#pragma once

// Readies the process for the video-playback back end (libmpv) once: libmpv
// refuses to start unless numbers are formatted the C way (LC_NUMERIC "C"),
// which the QApplication constructor has just set from the environment. Call
// it after the QApplication exists, before other threads start. The app's own
// number formatting reads the system locale's name, not the C library's
// setting, so it is not affected. The library itself is opened when the first
// video plays (mpvLibrary(), app/mpv_library.h), not before the first frame.
void initVideoBackend();

// How many times the back end was readied in this process (0 or 1).
int videoBackendStarts();
