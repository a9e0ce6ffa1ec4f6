// PNG pictures of icon files, decoded by Qt's PNG reader for the pixel core's icon
// reader (gfx/image/IconCodec.h), which has no PNG decoder of its own and takes
// this one as its PngPictureDecoder. Needs QtGui only, no application object.
#pragma once
#include <string>
#include <string_view>

#include "gfx/image/IconCodec.h"

namespace gfx {

// Decodes a whole PNG file into 24-bit colours and one opacity per pixel at its
// own size; false, with the reader's reason, when Qt cannot read it.
bool DecodePngPicture(std::string_view png, IconPicture& picture, std::string& error);

}  // namespace gfx
