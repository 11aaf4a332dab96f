#pragma once

#include <QImage>

// image blurred with a Gaussian of the given sigma (in pixels), approximated
// by three box blurs; edges repeat their outermost pixels. The result is
// premultiplied ARGB.
QImage gaussianBlurred(const QImage &image, double sigma);
