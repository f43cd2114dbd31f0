// Steps that use the texture operations on the device started in the
// window: the formats the 3D device offers, mipmapped textures and their
// generated levels, image blits onto the back buffer, palette-indexed images,
// binding and filters, and the back-buffer record given up and made again.
// Each step destroys the records it made.
#pragma once

#include "scenario.h"

bool texture_formats(Session& session);
bool mipmapped_textures(Session& session);
bool image_blits(Session& session);
// A palette texture when the 3D device offers the format (or makes one
// anyway), and a palette-indexed image surface.
bool palette_indexed_images(Session& session);
bool binding_and_filters(Session& session);
bool back_buffer_record_remade(Session& session);
