#include "diagnostics/names/readable.h"

#include <cstdio>
#include <initializer_list>

#include "diagnostics/names/guid_names.h"

namespace soft {

namespace {

// "{a,b,c}". Built by appending: the cross compiler warns falsely about
// chains of string additions that start from a literal.
std::string Braced(std::initializer_list<std::string> parts) {
  std::string text = "{";
  for (const std::string& part : parts) {
    if (text.size() > 1) text += ',';
    text += part;
  }
  text += '}';
  return text;
}

}  // namespace

std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
  return text;
}

std::string Decimal(long long value) { return std::to_string(value); }

std::string NameOrDecimal(const char* name, DWORD value) {
  return name != nullptr ? std::string(name) : Decimal(value);
}

std::string FlagsText(DWORD value, FlagTable names) {
  if (value == 0) return "0";
  std::string text;
  DWORD left = value;
  for (const FlagName& flag : names) {
    if (flag.value == 0 || (left & flag.value) != flag.value) continue;
    if (!text.empty()) text += '|';
    text += flag.name;
    left &= ~flag.value;
  }
  if (left != 0) {
    if (!text.empty()) text += '|';
    text += Hex(left);
  }
  return text;
}

std::string ResultText(HRESULT result, ResultFamily family) {
  if (const char* name = ResultName(result, family)) return name;
  return Hex(static_cast<DWORD>(result));
}

std::string GuidText(const GUID* guid) {
  if (guid == nullptr) return "null";
  if (const char* name = GuidName(*guid)) return name;
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(guid->Data1), guid->Data2, guid->Data3, guid->Data4[0],
                guid->Data4[1], guid->Data4[2], guid->Data4[3], guid->Data4[4], guid->Data4[5],
                guid->Data4[6], guid->Data4[7]);
  return text;
}

std::string RectText(const RECT* rect) {
  if (rect == nullptr) return "null";
  return Braced({std::to_string(rect->left), std::to_string(rect->top), std::to_string(rect->right),
                 std::to_string(rect->bottom)});
}

std::string PointText(const POINT& point) {
  return Braced({std::to_string(point.x), std::to_string(point.y)});
}

std::string PresenceText(const void* pointer) { return pointer == nullptr ? "null" : "set"; }

std::string BoolText(BOOL value) { return value ? "TRUE" : "FALSE"; }

std::string FloatText(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

std::string ColorValueText(const D3DCOLORVALUE& color) {
  return Braced({FloatText(color.r), FloatText(color.g), FloatText(color.b), FloatText(color.a)});
}

std::string VectorText(const D3DVECTOR& vector) {
  return Braced({FloatText(vector.x), FloatText(vector.y), FloatText(vector.z)});
}

std::string MatrixText(const D3DMATRIX* matrix) {
  if (matrix == nullptr) return "null";
  const float rows[4][4] = {{matrix->_11, matrix->_12, matrix->_13, matrix->_14},
                            {matrix->_21, matrix->_22, matrix->_23, matrix->_24},
                            {matrix->_31, matrix->_32, matrix->_33, matrix->_34},
                            {matrix->_41, matrix->_42, matrix->_43, matrix->_44}};
  std::string text = "{";
  for (int row = 0; row < 4; ++row) {
    if (row > 0) text += ',';
    text += '{';
    for (int column = 0; column < 4; ++column) {
      if (column > 0) text += ',';
      text += FloatText(rows[row][column]);
    }
    text += '}';
  }
  return text + "}";
}

std::string D3DRectsText(DWORD count, const D3DRECT* rects) {
  if (rects == nullptr) return "null";
  std::string text;
  for (DWORD i = 0; i < count; ++i) {
    text += Braced({std::to_string(rects[i].x1), std::to_string(rects[i].y1), std::to_string(rects[i].x2),
                    std::to_string(rects[i].y2)});
  }
  return text.empty() ? "{}" : text;
}

}  // namespace soft
