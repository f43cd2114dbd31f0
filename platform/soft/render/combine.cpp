// Stage 0 only: the later stages are not combined. On stage 0 CURRENT is
// the diffuse colour. A stage without a texture reads its texture argument
// as white with the diffuse alpha (the texture stage fills span.texel so),
// so MODULATE with no texture shows the vertex colours. The bump-mapping
// operations and PREMODULATE are not built; they answer their first
// argument.
#include "platform/soft/render/combine.h"

namespace soft::render {
namespace {

constexpr bool Uses(DWORD arg, DWORD which) { return (arg & D3DTA_SELECTMASK) == which; }

bool OpUsesArg1(DWORD op) { return op != D3DTOP_DISABLE && op != D3DTOP_SELECTARG2; }
bool OpUsesArg2(DWORD op) { return op != D3DTOP_DISABLE && op != D3DTOP_SELECTARG1; }

// An argument's four channels: arrays of the span, or of `scratch` where a
// constant or a modifier makes new values.
struct Argument {
  const float* c[4];
};

alignas(16) constexpr float kOnes[kSpanMax] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                               1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                               1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

inline void Complement(const float* SOFT_RESTRICT from, float* SOFT_RESTRICT out, int lanes) {
  SOFT_FOR_LANES(i, lanes) out[i] = 1 - from[i];
}

// Fills `source` in place: an argument built on the stack and copied out
// whole would be read back before its pointers were stored.
void Select(const CombineState& s, DWORD arg, const Span& span, float scratch[4][kSpanMax], Argument& source) {
  const int lanes = Lanes(span.count);
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_TEXTURE:
      for (int c = 0; c < 4; ++c) source.c[c] = span.texel[c];
      break;
    case D3DTA_TFACTOR:
      for (int c = 0; c < 4; ++c) {
        FillLanes(s.factor[c], scratch[c], lanes);
        source.c[c] = scratch[c];
      }
      break;
    case D3DTA_SPECULAR:
      for (int c = 0; c < 3; ++c) source.c[c] = span.specular[c];
      source.c[3] = kOnes;
      break;
    default:  // D3DTA_DIFFUSE, D3DTA_CURRENT
      for (int c = 0; c < 4; ++c) source.c[c] = span.diffuse[c];
      break;
  }
  if (arg & D3DTA_ALPHAREPLICATE)
    for (int c = 0; c < 3; ++c) source.c[c] = source.c[3];
  if (arg & D3DTA_COMPLEMENT) {
    // Channel by channel, alpha last: a replicated alpha is read before it is replaced.
    for (int c = 0; c < 4; ++c) {
      // Through a copy: the source may be scratch[c] itself.
      float values[kSpanMax];
      Complement(source.c[c], values, lanes);
      CopyLanes(values, scratch[c], lanes);
    }
    for (int c = 0; c < 4; ++c) source.c[c] = scratch[c];
  }
}

// r = f(x, y), and r = f(x, y, t), clamped to [0, 1] (a value that is not a
// number stays so), lane by lane.
template <class F>
inline void Binary(const float* SOFT_RESTRICT x, const float* SOFT_RESTRICT y, float* SOFT_RESTRICT r, int n, F f) {
  SOFT_FOR_LANES(i, n) {
    const float v = f(x[i], y[i]);
    r[i] = v < 0 ? 0.0f : (v > 1 ? 1.0f : v);
  }
}
template <class F>
inline void Ternary(const float* SOFT_RESTRICT x, const float* SOFT_RESTRICT y, const float* SOFT_RESTRICT t,
                    float* SOFT_RESTRICT r, int n, F f) {
  SOFT_FOR_LANES(i, n) {
    const float v = f(x[i], y[i], t[i]);
    r[i] = v < 0 ? 0.0f : (v > 1 ? 1.0f : v);
  }
}

// r = 4 (a - 0.5) . (b - 0.5) over red, green and blue, clamped.
inline void DotProduct(const float* SOFT_RESTRICT a0, const float* SOFT_RESTRICT a1, const float* SOFT_RESTRICT a2,
                       const float* SOFT_RESTRICT b0, const float* SOFT_RESTRICT b1, const float* SOFT_RESTRICT b2,
                       float* SOFT_RESTRICT r, int n) {
  SOFT_FOR_LANES(i, n) {
    const float v =
        4 * ((a0[i] - 0.5f) * (b0[i] - 0.5f) + (a1[i] - 0.5f) * (b1[i] - 0.5f) + (a2[i] - 0.5f) * (b2[i] - 0.5f));
    r[i] = v < 0 ? 0.0f : (v > 1 ? 1.0f : v);
  }
}

// One operation over channels [first, last) of the span.
void Operate(DWORD op, const Argument& a, const Argument& b, const Span& span, const float factorAlpha, int first,
             int last, float out[4][kSpanMax]) {
  const int n = Lanes(span.count);
  for (int c = first; c < last; ++c) {
    float* r = out[c];
    const float* x = a.c[c];
    const float* y = b.c[c];
    const float* xa = a.c[3];
    const bool alpha = c == 3;
    switch (op) {
      case D3DTOP_SELECTARG2: Binary(x, y, r, n, [](float, float q) { return q; }); break;
      case D3DTOP_MODULATE: Binary(x, y, r, n, [](float p, float q) { return p * q; }); break;
      case D3DTOP_MODULATE2X: Binary(x, y, r, n, [](float p, float q) { return 2 * p * q; }); break;
      case D3DTOP_MODULATE4X: Binary(x, y, r, n, [](float p, float q) { return 4 * p * q; }); break;
      case D3DTOP_ADD: Binary(x, y, r, n, [](float p, float q) { return p + q; }); break;
      case D3DTOP_ADDSIGNED: Binary(x, y, r, n, [](float p, float q) { return p + q - 0.5f; }); break;
      case D3DTOP_ADDSIGNED2X: Binary(x, y, r, n, [](float p, float q) { return 2 * (p + q - 0.5f); }); break;
      case D3DTOP_SUBTRACT: Binary(x, y, r, n, [](float p, float q) { return p - q; }); break;
      case D3DTOP_ADDSMOOTH: Binary(x, y, r, n, [](float p, float q) { return p + q - p * q; }); break;
      case D3DTOP_BLENDDIFFUSEALPHA:
      case D3DTOP_BLENDCURRENTALPHA:
        Ternary(x, y, span.diffuse[3], r, n, [](float p, float q, float t) { return p * t + q * (1 - t); });
        break;
      case D3DTOP_BLENDTEXTUREALPHA:
        Ternary(x, y, span.texel[3], r, n, [](float p, float q, float t) { return p * t + q * (1 - t); });
        break;
      case D3DTOP_BLENDFACTORALPHA:
        Binary(x, y, r, n, [factorAlpha](float p, float q) { return p * factorAlpha + q * (1 - factorAlpha); });
        break;
      case D3DTOP_BLENDTEXTUREALPHAPM:
        Ternary(x, y, span.texel[3], r, n, [](float p, float q, float t) { return p + q * (1 - t); });
        break;
      case D3DTOP_MODULATEALPHA_ADDCOLOR:
        if (alpha)
          Binary(x, y, r, n, [](float p, float q) { return p * q; });
        else
          Ternary(x, y, xa, r, n, [](float p, float q, float t) { return p + t * q; });
        break;
      case D3DTOP_MODULATECOLOR_ADDALPHA:
        if (alpha)
          Binary(x, y, r, n, [](float p, float q) { return p * q; });
        else
          Ternary(x, y, xa, r, n, [](float p, float q, float t) { return p * q + t; });
        break;
      case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
        if (alpha)
          Binary(x, y, r, n, [](float p, float q) { return p * q; });
        else
          Ternary(x, y, xa, r, n, [](float p, float q, float t) { return p + (1 - t) * q; });
        break;
      case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
        if (alpha)
          Binary(x, y, r, n, [](float p, float q) { return p * q; });
        else
          Ternary(x, y, xa, r, n, [](float p, float q, float t) { return (1 - p) * q + t; });
        break;
      case D3DTOP_DOTPRODUCT3: DotProduct(a.c[0], a.c[1], a.c[2], b.c[0], b.c[1], b.c[2], r, n); break;
      default: Binary(x, y, r, n, [](float p, float) { return p; }); break;  // SELECTARG1 and what is not built
    }
  }
}

// The stage's default, MODULATE of the texture by the diffuse colour for
// colour and alpha, as one pass over the lanes: the products and clamps of
// Operate, without its arguments and a loop a channel.
bool ModulatesTextureByDiffuse(const CombineState& s) {
  auto diffuse = [](DWORD arg) { return arg == D3DTA_DIFFUSE || arg == D3DTA_CURRENT; };
  return s.colorOp == D3DTOP_MODULATE && s.alphaOp == D3DTOP_MODULATE && s.colorArg1 == D3DTA_TEXTURE &&
         s.alphaArg1 == D3DTA_TEXTURE && diffuse(s.colorArg2) && diffuse(s.alphaArg2);
}

inline float Clamped(float v) { return v < 0 ? 0.0f : (v > 1 ? 1.0f : v); }

inline void ModulateLanes(const float* SOFT_RESTRICT t0, const float* SOFT_RESTRICT t1,
                          const float* SOFT_RESTRICT t2, const float* SOFT_RESTRICT t3,
                          const float* SOFT_RESTRICT d0, const float* SOFT_RESTRICT d1,
                          const float* SOFT_RESTRICT d2, const float* SOFT_RESTRICT d3, float* SOFT_RESTRICT r0,
                          float* SOFT_RESTRICT r1, float* SOFT_RESTRICT r2, float* SOFT_RESTRICT r3, int n) {
  SOFT_FOR_LANES(i, n) {
    r0[i] = Clamped(t0[i] * d0[i]);
    r1[i] = Clamped(t1[i] * d1[i]);
    r2[i] = Clamped(t2[i] * d2[i]);
    r3[i] = Clamped(t3[i] * d3[i]);
  }
}

// color = min(color + specular, 1), lane by lane.
inline void AddSpecular(const float* SOFT_RESTRICT specular, float* SOFT_RESTRICT color, int n) {
  SOFT_FOR_LANES(i, n) {
    const float v = color[i] + specular[i];
    color[i] = v > 1 ? 1.0f : v;
  }
}

}  // namespace

void DeriveCombine(const DrawState& state, CombineState& s) {
  s.colorOp = state.textureStageState(0, D3DTSS_COLOROP);
  s.colorArg1 = state.textureStageState(0, D3DTSS_COLORARG1);
  s.colorArg2 = state.textureStageState(0, D3DTSS_COLORARG2);
  s.alphaOp = state.textureStageState(0, D3DTSS_ALPHAOP);
  s.alphaArg1 = state.textureStageState(0, D3DTSS_ALPHAARG1);
  s.alphaArg2 = state.textureStageState(0, D3DTSS_ALPHAARG2);
  // A disabled colour operation disables the stage, alpha included.
  if (s.colorOp == D3DTOP_DISABLE) s.alphaOp = D3DTOP_DISABLE;
  const DWORD factor = state.renderState(D3DRENDERSTATE_TEXTUREFACTOR);
  s.factor[0] = ((factor >> 16) & 0xFF) / 255.0f;
  s.factor[1] = ((factor >> 8) & 0xFF) / 255.0f;
  s.factor[2] = (factor & 0xFF) / 255.0f;
  s.factor[3] = (factor >> 24) / 255.0f;
  s.specularAdd = state.renderState(D3DRENDERSTATE_SPECULARENABLE) != FALSE;
}

bool CombineReadsTexture(const CombineState& s) {
  const bool alphaOpUsesTexture = s.alphaOp == D3DTOP_BLENDTEXTUREALPHA || s.alphaOp == D3DTOP_BLENDTEXTUREALPHAPM;
  const bool colorOpUsesTexture = s.colorOp == D3DTOP_BLENDTEXTUREALPHA || s.colorOp == D3DTOP_BLENDTEXTUREALPHAPM;
  return (OpUsesArg1(s.colorOp) && Uses(s.colorArg1, D3DTA_TEXTURE)) ||
         (OpUsesArg2(s.colorOp) && Uses(s.colorArg2, D3DTA_TEXTURE)) ||
         (OpUsesArg1(s.alphaOp) && Uses(s.alphaArg1, D3DTA_TEXTURE)) ||
         (OpUsesArg2(s.alphaOp) && Uses(s.alphaArg2, D3DTA_TEXTURE)) || alphaOpUsesTexture || colorOpUsesTexture;
}

bool CombineReadsSpecular(const CombineState& s) {
  return s.specularAdd || (OpUsesArg1(s.colorOp) && Uses(s.colorArg1, D3DTA_SPECULAR)) ||
         (OpUsesArg2(s.colorOp) && Uses(s.colorArg2, D3DTA_SPECULAR)) ||
         (OpUsesArg1(s.alphaOp) && Uses(s.alphaArg1, D3DTA_SPECULAR)) ||
         (OpUsesArg2(s.alphaOp) && Uses(s.alphaArg2, D3DTA_SPECULAR));
}

void CombineSpan(const CombineState& s, Span& span) {
  const int n = Lanes(span.count);
  if (s.colorOp == D3DTOP_DISABLE) {
    for (int c = 0; c < 4; ++c) CopyLanes(span.diffuse[c], span.color[c], n);
  } else if (ModulatesTextureByDiffuse(s)) {
    ModulateLanes(span.texel[0], span.texel[1], span.texel[2], span.texel[3], span.diffuse[0], span.diffuse[1],
                  span.diffuse[2], span.diffuse[3], span.color[0], span.color[1], span.color[2], span.color[3], n);
  } else {
    float scratch1[4][kSpanMax], scratch2[4][kSpanMax];
    Argument arg1, arg2;
    Select(s, s.colorArg1, span, scratch1, arg1);
    Select(s, s.colorArg2, span, scratch2, arg2);
    Operate(s.colorOp, arg1, arg2, span, s.factor[3], 0, 3, span.color);
    if (s.colorOp == D3DTOP_DOTPRODUCT3) {
      // The dot product goes to every channel, alpha too.
      CopyLanes(span.color[0], span.color[3], n);
    } else if (s.alphaOp == D3DTOP_DISABLE) {
      CopyLanes(span.diffuse[3], span.color[3], n);
    } else {
      Select(s, s.alphaArg1, span, scratch1, arg1);
      Select(s, s.alphaArg2, span, scratch2, arg2);
      Operate(s.alphaOp, arg1, arg2, span, s.factor[3], 3, 4, span.color);
    }
  }
  if (s.specularAdd)
    for (int c = 0; c < 3; ++c) AddSpecular(span.specular[c], span.color[c], n);
}

}  // namespace soft::render
