#pragma once

#include <QByteArray>

// The EXIF block of a JPEG (its APP1 "Exif" segment) carried over to a new
// encoding of the same photo, so the time taken, the position and the camera
// survive a recompression. Only byte work: nothing is decoded.

// The payload of the first APP1 segment of jpeg that starts with "Exif\0\0"
// (without the marker and length), or empty when there is none or the
// segments are broken.
QByteArray jpegExifPayload(const QByteArray &jpeg);

// The orientation tag of IFD0 in an EXIF payload set to 1 (upright), for a
// picture whose pixels were already turned. The payload is changed in place;
// false when it holds no readable orientation tag (nothing changed then).
bool resetExifOrientation(QByteArray &payload);

// jpeg with an APP1 segment holding payload placed after its SOI and JFIF
// (APP0) segments. jpeg unchanged when it does not start with SOI or the
// payload does not fit one segment.
QByteArray withExifPayload(const QByteArray &jpeg, const QByteArray &payload);
