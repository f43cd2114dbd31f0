// Stage 0 only: the later stages are not combined. On stage 0 CURRENT is
// the diffuse colour. A stage without a texture reads its texture argument
// as opaque white (the texture stage fills span.texel so), so MODULATE
// with no texture shows the vertex colours. The bump-mapping operations
// and PREMODULATE are not built; they answer their first argument.
#include "platform/soft/render/combine.h"

namespace soft::render {
namespace {

constexpr bool Uses(DWORD arg, DWORD which) { return (arg & D3DTA_SELECTMASK) == which; }

bool OpUsesArg1(DWORD op) { return op != D3DTOP_DISABLE && op != D3DTOP_SELECTARG2; }
bool OpUsesArg2(DWORD op) { return op != D3DTOP_DISABLE && op != D3DTOP_SELECTARG1; }

// The four channels of an argument, modifiers applied, into out.
void Argument(const CombineState& s, DWORD arg, const Span& span, float out[4][kSpanMax]) {
  const int n = span.count;
  const float* source[4];
  float constant[4][kSpanMax];
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_TEXTURE:
      for (int c = 0; c < 4; ++c) source[c] = span.texel[c];
      break;
    case D3DTA_TFACTOR:
      for (int c = 0; c < 4; ++c) {
        for (int i = 0; i < n; ++i) constant[c][i] = s.factor[c];
        source[c] = constant[c];
      }
      break;
    case D3DTA_SPECULAR:
      for (int c = 0; c < 3; ++c) source[c] = span.specular[c];
      for (int i = 0; i < n; ++i) constant[3][i] = 1.0f;
      source[3] = constant[3];
      break;
    default:  // D3DTA_DIFFUSE, D3DTA_CURRENT
      for (int c = 0; c < 4; ++c) source[c] = span.diffuse[c];
      break;
  }
  const bool replicate = (arg & D3DTA_ALPHAREPLICATE) != 0;
  const bool complement = (arg & D3DTA_COMPLEMENT) != 0;
  for (int c = 0; c < 4; ++c) {
    const float* from = replicate ? source[3] : source[c];
    if (complement)
      for (int i = 0; i < n; ++i) out[c][i] = 1 - from[i];
    else
      for (int i = 0; i < n; ++i) out[c][i] = from[i];
  }
}

// One operation over channels [first, last) of the span.
void Operate(DWORD op, const float a[4][kSpanMax], const float b[4][kSpanMax], const Span& span,
             const float factorAlpha, int first, int last, float out[4][kSpanMax]) {
  const int n = span.count;
  for (int c = first; c < last; ++c) {
    float* r = out[c];
    const float* x = a[c];
    const float* y = b[c];
    switch (op) {
      case D3DTOP_SELECTARG2: for (int i = 0; i < n; ++i) r[i] = y[i]; break;
      case D3DTOP_MODULATE: for (int i = 0; i < n; ++i) r[i] = x[i] * y[i]; break;
      case D3DTOP_MODULATE2X: for (int i = 0; i < n; ++i) r[i] = 2 * x[i] * y[i]; break;
      case D3DTOP_MODULATE4X: for (int i = 0; i < n; ++i) r[i] = 4 * x[i] * y[i]; break;
      case D3DTOP_ADD: for (int i = 0; i < n; ++i) r[i] = x[i] + y[i]; break;
      case D3DTOP_ADDSIGNED: for (int i = 0; i < n; ++i) r[i] = x[i] + y[i] - 0.5f; break;
      case D3DTOP_ADDSIGNED2X: for (int i = 0; i < n; ++i) r[i] = 2 * (x[i] + y[i] - 0.5f); break;
      case D3DTOP_SUBTRACT: for (int i = 0; i < n; ++i) r[i] = x[i] - y[i]; break;
      case D3DTOP_ADDSMOOTH: for (int i = 0; i < n; ++i) r[i] = x[i] + y[i] - x[i] * y[i]; break;
      case D3DTOP_BLENDDIFFUSEALPHA:
      case D3DTOP_BLENDCURRENTALPHA: {
        const float* t = span.diffuse[3];
        for (int i = 0; i < n; ++i) r[i] = x[i] * t[i] + y[i] * (1 - t[i]);
        break;
      }
      case D3DTOP_BLENDTEXTUREALPHA: {
        const float* t = span.texel[3];
        for (int i = 0; i < n; ++i) r[i] = x[i] * t[i] + y[i] * (1 - t[i]);
        break;
      }
      case D3DTOP_BLENDFACTORALPHA:
        for (int i = 0; i < n; ++i) r[i] = x[i] * factorAlpha + y[i] * (1 - factorAlpha);
        break;
      case D3DTOP_BLENDTEXTUREALPHAPM: {
        const float* t = span.texel[3];
        for (int i = 0; i < n; ++i) r[i] = x[i] + y[i] * (1 - t[i]);
        break;
      }
      case D3DTOP_MODULATEALPHA_ADDCOLOR:
        for (int i = 0; i < n; ++i) r[i] = c == 3 ? x[i] * y[i] : x[i] + a[3][i] * y[i];
        break;
      case D3DTOP_MODULATECOLOR_ADDALPHA:
        for (int i = 0; i < n; ++i) r[i] = c == 3 ? x[i] * y[i] : x[i] * y[i] + a[3][i];
        break;
      case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
        for (int i = 0; i < n; ++i) r[i] = c == 3 ? x[i] * y[i] : x[i] + (1 - a[3][i]) * y[i];
        break;
      case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
        for (int i = 0; i < n; ++i) r[i] = c == 3 ? x[i] * y[i] : (1 - x[i]) * y[i] + a[3][i];
        break;
      case D3DTOP_DOTPRODUCT3:
        for (int i = 0; i < n; ++i)
          r[i] = 4 * ((a[0][i] - 0.5f) * (b[0][i] - 0.5f) + (a[1][i] - 0.5f) * (b[1][i] - 0.5f) +
                      (a[2][i] - 0.5f) * (b[2][i] - 0.5f));
        break;
      default: for (int i = 0; i < n; ++i) r[i] = x[i]; break;  // SELECTARG1 and what is not built
    }
    for (int i = 0; i < n; ++i) r[i] = r[i] < 0 ? 0.0f : (r[i] > 1 ? 1.0f : r[i]);
  }
}

}  // namespace

void DeriveCombine(const DeviceState& state, CombineState& s) {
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
  const int n = span.count;
  if (s.colorOp == D3DTOP_DISABLE) {
    for (int c = 0; c < 4; ++c)
      for (int i = 0; i < n; ++i) span.color[c][i] = span.diffuse[c][i];
  } else {
    float arg1[4][kSpanMax], arg2[4][kSpanMax];
    Argument(s, s.colorArg1, span, arg1);
    Argument(s, s.colorArg2, span, arg2);
    Operate(s.colorOp, arg1, arg2, span, s.factor[3], 0, 3, span.color);
    if (s.colorOp == D3DTOP_DOTPRODUCT3) {
      // The dot product goes to every channel, alpha too.
      for (int i = 0; i < n; ++i) span.color[3][i] = span.color[0][i];
    } else if (s.alphaOp == D3DTOP_DISABLE) {
      for (int i = 0; i < n; ++i) span.color[3][i] = span.diffuse[3][i];
    } else {
      Argument(s, s.alphaArg1, span, arg1);
      Argument(s, s.alphaArg2, span, arg2);
      Operate(s.alphaOp, arg1, arg2, span, s.factor[3], 3, 4, span.color);
    }
  }
  if (s.specularAdd)
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i < n; ++i) {
        const float v = span.color[c][i] + span.specular[c][i];
        span.color[c][i] = v > 1 ? 1.0f : v;
      }
}

}  // namespace soft::render
