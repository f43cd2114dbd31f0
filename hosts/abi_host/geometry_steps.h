// Steps that use the geometry operations on the device started in the
// window: vertex buffers and their locks, the viewport, the camera and the
// projection of points, and a frame of triangles drawn every way the engine
// draws and read back from the back buffer. Each step destroys the buffers
// it made and leaves the full-window viewport.
#pragma once

#include "scenario.h"

bool vertex_buffers(Session& session);
bool viewport_camera_and_projection(Session& session);
bool drawn_frame_read_back(Session& session);
