// The globe's Earth as the view samples it, made at build time by
// kestrovane-globe-texture (tools/globe_texture.cpp) and kept in the program
// as it is: the view reads the pixels in place, with nothing to decode at
// start. KESTROVANE_EARTH_PIXELS names the file (src/CMakeLists.txt).

// clang-format off
asm(".pushsection .rodata.kestrovane_earth, \"a\"\n"
    ".balign 64\n"
    ".globl kestrovaneEarthPixels\n"
    ".hidden kestrovaneEarthPixels\n"
    ".type kestrovaneEarthPixels, @object\n"
    "kestrovaneEarthPixels:\n"
    ".incbin \"" KESTROVANE_EARTH_PIXELS "\"\n"
    ".globl kestrovaneEarthPixelsEnd\n"
    ".hidden kestrovaneEarthPixelsEnd\n"
    "kestrovaneEarthPixelsEnd:\n"
    ".popsection\n");
// clang-format on
