// Colour-map files: the text of colour map 0 written to a stream (-1 when
// the stream failed), and written whole to the file the user names (-1,
// with error 4/16 registered, when it was not; the old file kept).
#pragma once

#include <cstdio>

int gcolmap_GWriteColourMap(FILE *f);
int gcolmap_GWriteColourMapFile(const char *path);
