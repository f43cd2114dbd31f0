#pragma once

#include "platform/platform.h"

// White diffuse and specular, ambient 0.3, no emission, power 0.
const D3DMATERIAL7& DefaultMaterial();
