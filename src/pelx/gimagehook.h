// Raster images inside the kernel: the making of an image that its caller
// clears at once (GClearImageData), so that its pixels are written once
// rather than zeroed first.
#pragma once

#include "pelx.h"

// GCreateImage, the pixels left unset: the caller clears the image before
// anything else reads it.
GRasterImage *gimage_GCreateImageToClear(GCanvasRecord *canvas, long width, long height, const GVector *position,
                                         const void *range, int value_type);
