// Vertex buffers as the engine and the platform see them: the format table,
// the copies and the list of the hardware transform-and-lighting device, the
// locks of every kind of buffer, optimisation, the rebuild from the copies,
// and creation with each platform call and each heap allocation failing.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "device/com_release.h"
#include "resources/vertex_formats.h"
#include "tests/common/call_sites.h"
#include "tests/common/device_fixture.h"
#include "tests/common/vertex_buffer_bytes.h"

namespace {

using test::DeviceTest;
using test::ModeOf;
using test::Pattern;
using test::PlatformBytes;

// The engine's bits are its own, not Direct3D's: 0x001 position, 0x004 normal and 0x008 diffuse
// make 0x00D, which MapVertexFormat turns into D3DFVF code 0x052. The size is 12 + 12 + 4 = 28
// bytes, the figure behind the literal 28, 280 and 2800 in the tests below.
constexpr uint32_t kPositionNormalDiffuse = 0x00D;   // 28 bytes, D3DFVF_XYZ|NORMAL|DIFFUSE
constexpr const char* kPositionNormalDiffuseText = "fvf=D3DFVF_XYZ|D3DFVF_NORMAL|D3DFVF_DIFFUSE";
constexpr uint32_t kPositionDiffuse = 0x009;         // 16 bytes, no normals

// The lock flags as the platform's trace names them.
constexpr const char* kWriteOnceLock = "DDLOCK_WRITEONLY|DDLOCK_NOOVERWRITE|DDLOCK_NOSYSLOCK|DDLOCK_WAIT";
// Lock flags of a usage 2 buffer on the device without hardware transform. PlatformBytes also
// locks with DDLOCK_READONLY but without DDLOCK_NOSYSLOCK, so its own locks do not match this
// text.
constexpr const char* kReadBackLock = "DDLOCK_READONLY|DDLOCK_NOSYSLOCK|DDLOCK_WAIT";
constexpr const char* kPlainLock = "DDLOCK_NOSYSLOCK|DDLOCK_WAIT";
// Flags of the lock that UnlockVertexBuffer takes when it sends a system copy to the platform
// buffer. A rebuild fills its buffers under kWriteOnceLock instead, so the trace tells the two
// kinds of fill apart.
constexpr const char* kUploadLock = "DDLOCK_DISCARDCONTENTS|DDLOCK_NOOVERWRITE";

// The default machine's adapter with only the HAL device: buffers without
// hardware transform.
soft::Machine HalOnlyMachine() {
  soft::Machine machine = soft::DefaultMachine();
  // The whole device list is replaced, not added to, so a start on this machine finds no
  // transform-and-lighting device to choose and m_hardwareTransform comes out false.
  machine.adapters[0].devices = {soft::MakeHalDevice()};
  return machine;
}

std::vector<uint8_t> SystemCopyBytes(const VertexBufferRecord* record) {
  // The pointer decides, not the size: a system-memory buffer on the transform device has no copy
  // and yet a systemCopySize of its full length, so going by the size would read from null.
  if (record->systemCopy == nullptr) return {};
  return std::vector<uint8_t>(record->systemCopy, record->systemCopy + record->systemCopySize);
}

DWORD PlatformCaps(IDirect3DVertexBuffer7* buffer) {
  D3DVERTEXBUFFERDESC desc{};
  // Direct3D wants dwSize filled in before the call. The 0 returned for a null buffer or a failed
  // query looks like a buffer with no capabilities, so a test that expects a bit to be clear needs
  // other proof that the buffer exists.
  desc.dwSize = sizeof desc;
  if (buffer == nullptr || FAILED(buffer->GetVertexBufferDesc(&desc))) return 0;
  return desc.dwCaps;
}

// A successful lock of a vertex buffer with exactly these flags.
::testing::AssertionResult LockedWith(const std::string& flags) {
  // The flags are enclosed between "flags=" and ", size=", so the match is exact: kPlainLock is
  // the tail of the longer flag lists, yet a lock with DDLOCK_READONLY in front does not pass for
  // a plain one.
  return test::TraceHasLine({"IDirect3DVertexBuffer7#", ".Lock(flags=" + flags + ", size=", "-> D3D_OK"});
}

// ---- The format table -------------------------------------------------------

struct FormatCase {
  const char* name;
  uint32_t bits;
  DWORD code;
  uint32_t size;
};

// GoogleTest finds this overload through the namespace of the type and uses it to print the
// parameter; without it a failure would show the raw bytes of the struct.
void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

// Each row can be added up from the bits. Example: 0x165 is position (12), normal (12) and texture
// bit 0x100 with 3 in the field 0x060, which means 3 + 1 = 4 sets of 8 bytes, so 56 bytes and code
// 0x412. The field counts only when 0x100 is set. Blend values 0x400 and 0x800 replace the
// position with one of 16 or 20 bytes even if 0x001 is missing, while 0xC00 changes nothing.
const FormatCase kFormats[] = {
    {"nothing", 0x000, 0x000, 0},
    {"set_count_without_texture_bit", 0x060, 0x000, 0},
    {"position", 0x001, 0x002, 12},
    {"transformed_position", 0x002, 0x004, 16},
    {"transformed_position_wins_over_position", 0x003, 0x004, 16},
    {"position_normal_diffuse", 0x00D, 0x052, 28},
    {"with_one_texture_set", 0x10D, 0x152, 36},
    {"transformed_diffuse_specular", 0x01A, 0x0C4, 24},
    {"two_texture_sets", 0x121, 0x202, 28},
    {"position_normal_four_texture_sets", 0x165, 0x412, 56},
    {"extra_value", 0x201, 0x022, 16},
    {"blend_1_with_position", 0x401, 0x006, 16},
    {"blend_1_without_position", 0x400, 0x006, 16},
    {"blend_2_with_position", 0x801, 0x008, 20},
    {"blend_2_without_position", 0x800, 0x008, 20},
    {"blend_2_normal_texture", 0x905, 0x118, 40},
    {"blend_3_adds_nothing", 0xC01, 0x002, 12},
    {"unused_bits_ignored", 0x2081, 0x002, 12},
};

// Runs without a device, since MapVertexFormat and VertexSize are plain functions of the bits. The
// same table is used again below against buffers the platform really makes.
class VertexFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(VertexFormatTest, CodeAndSizeOfTheEngineBits) {
  EXPECT_EQ(MapVertexFormat(GetParam().bits), GetParam().code);
  EXPECT_EQ(VertexSize(GetParam().bits), GetParam().size);
}

// Formats without a position describe no vertex: the platform strides them 0 too.
TEST_P(VertexFormatTest, SizeIsThePlatformsStrideOfTheCode) {
  EXPECT_EQ(soft::VertexStride(GetParam().code), GetParam().size);
}

// The generator turns the row's name into part of the test name, so names in these tables must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, VertexFormatTest, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Fixtures -----------------------------------------------------------------

// A started device on the default machine (the T&L HAL device). The records
// a test makes are destroyed before the fixture checks for leaks.
class VertexBufferTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    ASSERT_TRUE(Start(ModeOf(640, 480, 32), false));
    // The copies, the uploads on unlock and the list of buffers all depend on this flag, so a
    // start that chose another device stops here and the test body is not run.
    ASSERT_TRUE(d_->vertexBuffers.m_hardwareTransform);
  }

  void TearDown() override {
    // Destroying has to come before the base TearDown, which looks for leaks. It also has to work
    // on records whose platform buffer and list are already gone, as after the test that shuts the
    // device down.
    for (VertexBufferRecord* record : records_) d_->DestroyVertexBuffer(record);
    records_.clear();
    DeviceTest::TearDown();
  }

  void StartOnHalOnly() {
    // The records go first because Shutdown releases platform buffers but leaves the engine's
    // records alive. The machine is then exchanged while no device runs, and the next Start picks
    // its device from the new one.
    for (VertexBufferRecord* record : records_) d_->DestroyVertexBuffer(record);
    records_.clear();
    d_->Shutdown();
    UseMachine(HalOnlyMachine());
    ASSERT_TRUE(Start(ModeOf(640, 480, 32), false));
    ASSERT_FALSE(d_->vertexBuffers.m_hardwareTransform);
  }

  VertexBufferRecord* Keep(VertexBufferRecord* record) {
    // A null result is passed on but not remembered, so the test's own assertion sees the failed
    // creation and TearDown has only real records to destroy.
    if (record != nullptr) records_.push_back(record);
    return record;
  }

  // Makes a buffer without initial data. The value 0x5EED is user data that must come back
  // unchanged from a lock. On the transform device systemMemory decides whether there is a copy;
  // on the other device it has no effect.
  VertexBufferRecord* Empty(uint32_t count, uint32_t format, uint32_t usage = 0, uint8_t systemMemory = 0) {
    const VertexBufferDesc desc{0x5EED, usage, count, nullptr, format};
    return Keep(d_->CreateEmptyVertexBuffer(&desc, systemMemory));
  }

  // The descriptor carries no length for the data, so the vector must hold at least count *
  // VertexSize(format) bytes: 5 vertices of 28 bytes need 140.
  VertexBufferRecord* WithData(uint32_t count, uint32_t format, const std::vector<uint8_t>& data, uint32_t usage = 0) {
    const VertexBufferDesc desc{0x5EED, usage, count, nullptr, format};
    return Keep(d_->CreateVertexBufferWithData(&desc, data.data()));
  }

  bool Destroy(VertexBufferRecord* record) {
    // The record is taken off the list of kept ones before it is destroyed, otherwise TearDown
    // would destroy it a second time through a dangling pointer.
    std::erase(records_, record);
    return d_->DestroyVertexBuffer(record);
  }

  // Records that TearDown still has to destroy. Anything made through Empty or WithData is here
  // until Destroy removes it.
  std::vector<VertexBufferRecord*> records_;
};

// ---- Sizes against the platform's stride ------------------------------------

// The bytes the device copies and uploads must be the bytes the platform
// made for the code: a buffer of three vertices holds three sizes.
TEST_F(VertexBufferTest, SizeOfEveryFormatIsThePlatformsStride) {
  StartOnHalOnly();
  for (const FormatCase& c : kFormats) {
    // Skips the first two rows, which have code 0 and size 0. The other rows must each give a real
    // buffer.
    if (c.code == 0) continue;   // no position: no vertex the platform would make
    SCOPED_TRACE(c.name);
    VertexBufferRecord* record = Empty(3, c.bits);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->d3dDesc.dwFVF, c.code);
    // The size reported by a lock is that of the whole buffer, so three vertices show the stride
    // three times: format 0x165 must give 3 * 56 = 168 bytes.
    EXPECT_EQ(PlatformBytes(record->buffer).size(), 3 * VertexSize(c.bits));
    Destroy(record);
  }
}

// ---- The hardware transform-and-lighting device ------------------------------

TEST_F(VertexBufferTest, VideoMemoryBufferKeepsAZeroedCopyThatLocksHandOutAndUnlocksUpload) {
  soft::ClearTrace();
  VertexBufferRecord* record = Empty(100, kPositionNormalDiffuse);
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(test::TraceHasLine({"CreateVertexBuffer(caps=D3DVBCAPS_WRITEONLY, ", kPositionNormalDiffuseText,
                                  "vertices=100, flags=0x0"}));
  EXPECT_EQ(record->tag, kVertexBufferRecordTag);
  EXPECT_EQ(record->d3dDesc.dwCaps, DWORD{D3DVBCAPS_WRITEONLY});
  EXPECT_EQ(record->d3dDesc.dwNumVertices, 100u);
  ASSERT_NE(record->systemCopy, nullptr);
  EXPECT_EQ(record->systemCopySize, 2800u);
  // The copy must start as zeroes because the first unlock uploads all 2800 bytes (100 * 28),
  // including vertices the engine never wrote.
  EXPECT_EQ(SystemCopyBytes(record), std::vector<uint8_t>(2800, 0));
  EXPECT_FALSE(record->systemMemory);
  EXPECT_EQ(d_->vertexBuffers.m_vertexBufferList, record);

  soft::ClearTrace();
  VertexBufferDesc locked{};
  ASSERT_TRUE(d_->LockVertexBuffer(record, &locked));
  EXPECT_TRUE(soft::TraceLines().empty()) << "the copy is handed out without asking Direct3D";
  // The engine writes into system memory here and the platform buffer stays as it was until the
  // unlock. While the lock lasts, GetVertexBufferDesc reports the same pointer.
  EXPECT_EQ(locked.vertices, record->systemCopy);
  EXPECT_EQ(locked.userData, 0x5EEDu);
  VertexBufferDesc described{};
  EXPECT_EQ(d_->GetVertexBufferDesc(&described, record)->vertices, record->systemCopy);

  const std::vector<uint8_t> written = Pattern(2800, 3);
  std::memcpy(locked.vertices, written.data(), written.size());
  ASSERT_TRUE(d_->UnlockVertexBuffer(record));
  EXPECT_TRUE(test::TraceHasLine({".Lock(flags=" + std::string(kUploadLock) + ", size=2800) -> D3D_OK"}))
      << "the whole copy goes up";
  // One platform unlock belongs to the upload that UnlockVertexBuffer makes, as the engine's own
  // lock never reached Direct3D. The count is taken before PlatformBytes, which would add another.
  EXPECT_EQ(soft::CallCount("IDirect3DVertexBuffer7::Unlock"), 1);
  // A null vertices pointer in the record's description is the mark of a buffer that is not
  // locked; the unlock has to reset it.
  EXPECT_EQ(record->desc.vertices, nullptr);
  EXPECT_EQ(PlatformBytes(record->buffer), written);
}

TEST_F(VertexBufferTest, SystemMemoryBufferHasNoCopyAndLocksGoToDirect3D) {
  soft::ClearTrace();
  VertexBufferRecord* record = Empty(100, kPositionNormalDiffuse, 0, 1);
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(test::TraceHasLine({"CreateVertexBuffer(caps=D3DVBCAPS_SYSTEMMEMORY, "}));
  EXPECT_EQ(record->systemCopy, nullptr);
  // The size is recorded although nothing was allocated, so code that asks whether a buffer has a
  // copy must test systemCopy. The record is listed all the same, and a rebuild therefore meets
  // entries without a copy.
  EXPECT_EQ(record->systemCopySize, 2800u);
  EXPECT_TRUE(record->systemMemory);
  EXPECT_EQ(d_->vertexBuffers.m_vertexBufferList, record);

  soft::ClearTrace();
  VertexBufferDesc locked{};
  ASSERT_TRUE(d_->LockVertexBuffer(record, &locked));
  EXPECT_TRUE(LockedWith(kPlainLock));
  EXPECT_NE(locked.vertices, nullptr);
  ASSERT_TRUE(d_->UnlockVertexBuffer(record));
  // The single lock is the engine's own. With a copy the unlock would have made a second one for
  // the upload.
  EXPECT_EQ(soft::CallCount("IDirect3DVertexBuffer7::Lock"), 1) << "no upload without a copy";
  EXPECT_EQ(record->desc.vertices, nullptr);
}

TEST_F(VertexBufferTest, ListIsNewestFirstAndDestroyingRelinks) {
  // New records go in at the head, so the list reads c, b, a. The removals then cover the three
  // cases of relinking: b from the middle joins its neighbours, c from the head moves the head and
  // must clear the new head's prev, and a as the last one leaves the list empty.
  VertexBufferRecord* a = Empty(1, kPositionDiffuse);
  VertexBufferRecord* b = Empty(2, kPositionDiffuse);
  VertexBufferRecord* c = Empty(3, kPositionDiffuse);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(d_->vertexBuffers.m_vertexBufferList, c);
  EXPECT_EQ(c->prev, nullptr);
  EXPECT_EQ(c->next, b);
  EXPECT_EQ(b->prev, c);
  EXPECT_EQ(b->next, a);
  EXPECT_EQ(a->prev, b);
  EXPECT_EQ(a->next, nullptr);

  EXPECT_TRUE(Destroy(b));
  EXPECT_EQ(d_->vertexBuffers.m_vertexBufferList, c);
  EXPECT_EQ(c->next, a);
  EXPECT_EQ(a->prev, c);

  Destroy(c);
  EXPECT_EQ(d_->vertexBuffers.m_vertexBufferList, a);
  EXPECT_EQ(a->prev, nullptr);
  EXPECT_EQ(a->next, nullptr);

  Destroy(a);
  EXPECT_EQ(d_->vertexBuffers.m_vertexBufferList, nullptr);
}

struct WriteOnlyLockCase {
  const char* name;
  uint8_t noOverwrite;
  uint8_t discard;
  const char* flags;
};

void PrintTo(const WriteOnlyLockCase& c, std::ostream* out) { *out << c.name; }

// The two switches add their flags independently of each other. Unlike the ordinary locks, these
// carry neither DDLOCK_NOSYSLOCK nor DDLOCK_WAIT.
const WriteOnlyLockCase kWriteOnlyLocks[] = {
    {"plain", 0, 0, "DDLOCK_WRITEONLY"},
    {"no_overwrite", 1, 0, "DDLOCK_WRITEONLY|DDLOCK_NOOVERWRITE"},
    {"discard", 0, 1, "DDLOCK_WRITEONLY|DDLOCK_DISCARDCONTENTS"},
    {"both", 1, 1, "DDLOCK_WRITEONLY|DDLOCK_DISCARDCONTENTS|DDLOCK_NOOVERWRITE"},
};

class WriteOnlyLockTest : public VertexBufferTest, public ::testing::WithParamInterface<WriteOnlyLockCase> {};

// The buffer itself is locked, past the copy, and its unlock uploads nothing.
TEST_P(WriteOnlyLockTest, LocksTheDirect3DBufferWithTheAskedFlags) {
  VertexBufferRecord* record = Empty(10, kPositionNormalDiffuse);
  ASSERT_NE(record, nullptr);
  soft::ClearTrace();
  VertexBufferDesc locked{};
  ASSERT_TRUE(d_->LockVertexBufferWriteOnly(record, &locked, GetParam().noOverwrite, GetParam().discard));
  EXPECT_TRUE(LockedWith(GetParam().flags));
  EXPECT_NE(locked.vertices, nullptr);
  EXPECT_NE(locked.vertices, record->systemCopy);
  EXPECT_EQ(record->desc.vertices, locked.vertices);
  // lockedDirect carries the kind of lock over to UnlockVertexBuffer. When set, the unlock goes
  // straight to the platform buffer; otherwise it would upload the copy over what was just
  // written, which would show as a second Lock in the count below.
  EXPECT_TRUE(record->lockedDirect);
  ASSERT_TRUE(d_->UnlockVertexBuffer(record));
  EXPECT_EQ(soft::CallCount("IDirect3DVertexBuffer7::Lock"), 1);
  EXPECT_EQ(soft::CallCount("IDirect3DVertexBuffer7::Unlock"), 1);
  EXPECT_EQ(record->desc.vertices, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Flags, WriteOnlyLockTest, ::testing::ValuesIn(kWriteOnlyLocks),
                         [](const auto& info) { return std::string(info.param.name); });

// What the engine writes under a write-only lock survives whatever comes
// next: the copy catches up before an ordinary lock hands it out, before an
// optimisation, and before a rebuild makes the buffer again from it. Half
// the buffer is written, so that a no-overwrite lock's older half shows.
struct FollowUp {
  const char* name;
  bool optimizes;   // the buffer can no longer be read through the platform
  std::function<void(CGFXD3DDevice&, VertexBufferRecord*, const std::vector<uint8_t>&)> run;
};

TEST_P(WriteOnlyLockTest, WritesSurviveWhatComesNext) {
  const auto switchMode = [](CGFXD3DDevice& d, HWND window, bool fullScreen) {
    const DisplayMode mode = ModeOf(640, 480, 32);
    ASSERT_TRUE(d.SwitchMode(window, fullScreen, &mode));
  };
  const FollowUp followUps[] = {
      {"an ordinary lock and unlock", false,
       [](CGFXD3DDevice& d, VertexBufferRecord* record, const std::vector<uint8_t>& expected) {
         VertexBufferDesc locked{};
         ASSERT_TRUE(d.LockVertexBuffer(record, &locked));
         ASSERT_EQ(locked.vertices, record->systemCopy);
         EXPECT_EQ(std::vector<uint8_t>(record->systemCopy, record->systemCopy + expected.size()), expected)
             << "the engine reads what it wrote";
         ASSERT_TRUE(d.UnlockVertexBuffer(record));
       }},
      {"a mode switch in the window", false,
       [&](CGFXD3DDevice& d, VertexBufferRecord*, const std::vector<uint8_t>&) {
         switchMode(d, d.display.m_window, false);
       }},
      {"a switch to full screen and back", false,
       [&](CGFXD3DDevice& d, VertexBufferRecord*, const std::vector<uint8_t>&) {
         switchMode(d, d.display.m_window, true);
         switchMode(d, d.display.m_window, false);
       }},
      {"ReleaseDisplayResources, then a mode switch", false,
       [&](CGFXD3DDevice& d, VertexBufferRecord*, const std::vector<uint8_t>&) {
         d.ReleaseDisplayResources();
         switchMode(d, d.display.m_window, false);
       }},
      {"an optimisation, then a mode switch", true,
       [&](CGFXD3DDevice& d, VertexBufferRecord* record, const std::vector<uint8_t>&) {
         d.OptimizeVertexBuffer(record);
         ASSERT_TRUE(record->optimized);
         switchMode(d, d.display.m_window, false);
       }},
      {"a second start-up", false,
       [](CGFXD3DDevice& d, VertexBufferRecord*, const std::vector<uint8_t>&) {
         const DisplayMode mode = ModeOf(640, 480, 32);
         ASSERT_TRUE(d.StartDevice(&mode));
       }},
  };
  for (const FollowUp& followUp : followUps) {
    SCOPED_TRACE(followUp.name);
    VertexBufferRecord* record = WithData(10, kPositionNormalDiffuse, Pattern(280, 1));
    ASSERT_NE(record, nullptr);
    const std::vector<uint8_t> direct = Pattern(140, 100);
    VertexBufferDesc locked{};
    ASSERT_TRUE(d_->LockVertexBufferWriteOnly(record, &locked, GetParam().noOverwrite, GetParam().discard));
    std::memcpy(locked.vertices, direct.data(), direct.size());
    ASSERT_TRUE(d_->UnlockVertexBuffer(record));
    const std::vector<uint8_t> expected = PlatformBytes(record->buffer);
    ASSERT_EQ(std::vector<uint8_t>(expected.begin(), expected.begin() + 140), direct);

    followUp.run(*d_, record, expected);

    EXPECT_EQ(SystemCopyBytes(record), expected);
    if (!followUp.optimizes) {
      EXPECT_EQ(PlatformBytes(record->buffer), expected);
    }
    Destroy(record);
  }
}

// A copy that cannot catch up is not handed out: the lock answers false,
// and the next one catches up.
TEST_F(VertexBufferTest, OrdinaryLockAfterAFailedReadBackAnswersFalseAndTriesAgain) {
  VertexBufferRecord* record = WithData(10, kPositionNormalDiffuse, Pattern(280, 1));
  ASSERT_NE(record, nullptr);
  const std::vector<uint8_t> direct = Pattern(280, 100);
  VertexBufferDesc locked{};
  ASSERT_TRUE(d_->LockVertexBufferWriteOnly(record, &locked, 0, 1));
  std::memcpy(locked.vertices, direct.data(), direct.size());
  ASSERT_TRUE(d_->UnlockVertexBuffer(record));

  soft::FailCall("IDirect3DVertexBuffer7::Lock", 1, DDERR_SURFACELOST);
  EXPECT_FALSE(d_->LockVertexBuffer(record, &locked));
  EXPECT_EQ(record->desc.vertices, nullptr);
  soft::ClearFaults();
  EXPECT_EQ(PlatformBytes(record->buffer), direct);

  soft::ClearTrace();
  ASSERT_TRUE(d_->LockVertexBuffer(record, &locked));
  EXPECT_TRUE(LockedWith(kReadBackLock)) << "the copy reads the buffer once";
  EXPECT_EQ(SystemCopyBytes(record), direct);
  ASSERT_TRUE(d_->UnlockVertexBuffer(record));
  EXPECT_EQ(PlatformBytes(record->buffer), direct);
}

TEST_F(VertexBufferTest, FailedWriteOnlyLockChangesNothing) {
  VertexBufferRecord* record = Empty(10, kPositionNormalDiffuse);
  ASSERT_NE(record, nullptr);
  soft::FailCall("IDirect3DVertexBuffer7::Lock", 1, DDERR_GENERIC);
  VertexBufferDesc locked{};
  EXPECT_FALSE(d_->LockVertexBufferWriteOnly(record, &locked, 1, 1));
  // The mark and the vertices pointer are set only once the platform has granted the lock, so
  // after a refusal the record still counts as unlocked and its next unlock is not taken for a
  // direct one.
  EXPECT_FALSE(record->lockedDirect);
  EXPECT_EQ(record->desc.vertices, nullptr);
}

TEST_F(VertexBufferTest, OptimizeAnswersFalseAndIsNotAskedTwice) {
  VertexBufferRecord* record = Empty(10, kPositionNormalDiffuse);
  ASSERT_NE(record, nullptr);
  soft::ClearTrace();
  // The answer is false even when Direct3D returns D3D_OK, so callers learn nothing from it. The
  // outcome is in record->optimized, which also makes the second call return before it reaches the
  // platform.
  EXPECT_FALSE(d_->OptimizeVertexBuffer(record));
  EXPECT_TRUE(test::TraceHasLine({".Optimize(device=IDirect3DDevice7#", "flags=0x0) -> D3D_OK"}));
  EXPECT_TRUE(record->optimized);

  soft::ClearTrace();
  EXPECT_FALSE(d_->OptimizeVertexBuffer(record));
  EXPECT_TRUE(soft::TraceLines().empty());
}

TEST_F(VertexBufferTest, FailedOptimizeLeavesTheFlagClearAndIsTriedAgain) {
  VertexBufferRecord* record = Empty(10, kPositionNormalDiffuse);
  ASSERT_NE(record, nullptr);
  soft::FailCall("IDirect3DVertexBuffer7::Optimize", 1, DDERR_GENERIC);
  EXPECT_FALSE(d_->OptimizeVertexBuffer(record));
  // The flag follows the platform's result, not the attempt. Since it stays clear, the call after
  // ClearFaults goes to Direct3D again and is counted once.
  EXPECT_FALSE(record->optimized);
  soft::ClearFaults();
  soft::ClearTrace();
  EXPECT_FALSE(d_->OptimizeVertexBuffer(record));
  EXPECT_EQ(soft::CallCount("IDirect3DVertexBuffer7::Optimize"), 1);
  EXPECT_TRUE(record->optimized);
}

TEST_F(VertexBufferTest, CreationWithDataFillsTheCopyAndUploadsIt) {
  const std::vector<uint8_t> data = Pattern(5 * 28, 9);
  soft::ClearTrace();
  VertexBufferRecord* record = WithData(5, kPositionNormalDiffuse, data);
  ASSERT_NE(record, nullptr);
  // The data goes into the copy first and reaches the platform through the same upload as an
  // ordinary unlock, which is why the lock carries the upload flags.
  EXPECT_TRUE(test::TraceHasInOrder({"CreateVertexBuffer(caps=D3DVBCAPS_WRITEONLY, ", ".Lock(flags=" + std::string(kUploadLock),
                                     ".Unlock() -> D3D_OK"}));
  EXPECT_EQ(soft::CallCount("IDirect3DVertexBuffer7::Optimize"), 0);
  EXPECT_EQ(SystemCopyBytes(record), data);
  EXPECT_EQ(record->desc.vertices, nullptr);
  EXPECT_EQ(d_->vertexBuffers.m_vertexBufferList, record);
  EXPECT_EQ(PlatformBytes(record->buffer), data);
}

// Usage 3 optimizes right after the fill, but only OptimizeVertexBuffer
// marks a record for optimisation again after a rebuild.
TEST_F(VertexBufferTest, CreationWithDataForOptimisationOptimizesButLeavesTheFlagClear) {
  const std::vector<uint8_t> data = Pattern(5 * 28, 9);
  soft::ClearTrace();
  VertexBufferRecord* record = WithData(5, kPositionNormalDiffuse, data, 3);
  ASSERT_NE(record, nullptr);
  // The order matters: Direct3D does not optimise a locked buffer, so the fill has to be unlocked
  // first. Afterwards the platform's caps say optimised while the record's flag does not, and a
  // rebuild follows the record's flag.
  EXPECT_TRUE(test::TraceHasInOrder({".Unlock() -> D3D_OK", ".Optimize(device=IDirect3DDevice7#"}));
  EXPECT_NE(PlatformCaps(record->buffer) & D3DVBCAPS_OPTIMIZED, 0u);
  EXPECT_FALSE(record->optimized);
}

// ---- A device without hardware transform ---------------------------------------

struct UsageCase {
  const char* name;
  uint32_t usage;
  uint8_t systemMemory;   // plays no part on this device
  DWORD caps;
  const char* capsText;
  const char* lockFlags;
};

void PrintTo(const UsageCase& c, std::ostream* out) { *out << c.name; }

// Usage alone decides here. Usage 1 adds D3DVBCAPS_WRITEONLY (0x10000) to D3DVBCAPS_SYSTEMMEMORY
// (0x800), giving 0x10800, and usages 1 and 2 each have their own lock flags; 0 and 3 lock alike.
// Two rows set systemMemory to 1 to show that it changes nothing.
const UsageCase kUsages[] = {
    {"write_only", 1, 0, 0x10800, "D3DVBCAPS_SYSTEMMEMORY|D3DVBCAPS_WRITEONLY", kWriteOnceLock},
    {"read_back", 2, 1, 0x800, "D3DVBCAPS_SYSTEMMEMORY", kReadBackLock},
    {"no_special_use", 0, 0, 0x800, "D3DVBCAPS_SYSTEMMEMORY", kPlainLock},
    {"optimize_after_fill", 3, 1, 0x800, "D3DVBCAPS_SYSTEMMEMORY", kPlainLock},
};

class HalVertexBufferTest : public VertexBufferTest, public ::testing::WithParamInterface<UsageCase> {
 protected:
  void SetUp() override {
    // The base must run first, because StartOnHalOnly shuts down a device that is already running
    // and starts another in its place.
    VertexBufferTest::SetUp();
    StartOnHalOnly();
  }
};

TEST_P(HalVertexBufferTest, CapsAndLockFlagsFollowTheUsageAndNothingIsListed) {
  const UsageCase& c = GetParam();
  soft::ClearTrace();
  VertexBufferRecord* record = Empty(10, kPositionNormalDiffuse, c.usage, c.systemMemory);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->d3dDesc.dwCaps, c.caps);
  EXPECT_TRUE(test::TraceHasLine({"CreateVertexBuffer(caps=" + std::string(c.capsText) + ", "}));
  EXPECT_EQ(record->systemCopy, nullptr);
  // Here the size is 0 as well, unlike a system-memory buffer on the transform device. With no
  // copy and no place in the list, a rebuild does not reach these buffers.
  EXPECT_EQ(record->systemCopySize, 0u);
  EXPECT_FALSE(record->systemMemory);
  EXPECT_EQ(d_->vertexBuffers.m_vertexBufferList, nullptr);

  soft::ClearTrace();
  VertexBufferDesc locked{};
  ASSERT_TRUE(d_->LockVertexBuffer(record, &locked));
  EXPECT_TRUE(LockedWith(c.lockFlags));
  EXPECT_NE(locked.vertices, nullptr);
  ASSERT_TRUE(d_->UnlockVertexBuffer(record));
  EXPECT_EQ(soft::CallCount("IDirect3DVertexBuffer7::Lock"), 1);
  EXPECT_EQ(record->desc.vertices, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Usages, HalVertexBufferTest, ::testing::ValuesIn(kUsages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VertexBufferTest, CreationWithDataOnHalFillsTheBufferThroughItsLock) {
  StartOnHalOnly();
  const std::vector<uint8_t> data = Pattern(4 * 28, 40);
  soft::ClearTrace();
  // Without a copy the data can only enter through a lock of the platform buffer itself, so
  // creation locks with the flags of usage 1, copies and unlocks.
  VertexBufferRecord* record = WithData(4, kPositionNormalDiffuse, data, 1);
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(test::TraceHasInOrder({".Lock(flags=" + std::string(kWriteOnceLock), ".Unlock() -> D3D_OK"}));
  EXPECT_EQ(record->systemCopy, nullptr);
  EXPECT_EQ(d_->vertexBuffers.m_vertexBufferList, nullptr);
  EXPECT_EQ(PlatformBytes(record->buffer), data);
}

// A read-back buffer's own locks are read-only; the data it is made with
// must still land in it.
TEST_F(VertexBufferTest, CreationWithDataOfAReadBackBufferKeepsTheData) {
  StartOnHalOnly();
  const std::vector<uint8_t> data = Pattern(4 * 28, 70);
  soft::ClearTrace();
  VertexBufferRecord* record = WithData(4, kPositionNormalDiffuse, data, 2);
  ASSERT_NE(record, nullptr);
  // This has to stand before PlatformBytes, whose own lock is read-only and would put
  // DDLOCK_READONLY into the trace.
  EXPECT_TRUE(soft::TraceLinesContaining("DDLOCK_READONLY").empty()) << "filled under a writable lock";
  EXPECT_EQ(PlatformBytes(record->buffer), data);
  VertexBufferDesc locked{};
  ASSERT_TRUE(d_->LockVertexBuffer(record, &locked));
  EXPECT_TRUE(LockedWith(kReadBackLock)) << "the engine's own locks stay read-only";
  EXPECT_EQ(std::memcmp(locked.vertices, data.data(), data.size()), 0);
  ASSERT_TRUE(d_->UnlockVertexBuffer(record));
}

// ---- Rebuild, release and shutdown --------------------------------------------

// Three listed buffers of 3, 4 and 5 vertices, each with its own bytes.
class ListedBuffersTest : public VertexBufferTest {
 protected:
  void SetUp() override {
    VertexBufferTest::SetUp();
    for (uint32_t count : {3u, 4u, 5u}) {
      // The buffers hold 84, 112 and 140 bytes with seeds 93, 124 and 155, so a rebuild that mixed
      // up two records would show in the length as well as in the content.
      data_.push_back(Pattern(count * 28, static_cast<uint8_t>(count * 31)));
      listed_.push_back(WithData(count, kPositionNormalDiffuse, data_.back()));
      ASSERT_NE(listed_.back(), nullptr);
    }
  }

  // Oldest first: the order a rebuild makes them in.
  std::vector<std::string> RebuildCalls() const {
    // Three trace lines for each buffer, in the order a rebuild must produce them: create, lock
    // for the fill, unlock. For the first buffer the lock has size=84. Only beginnings or parts of
    // lines are given, so handles and results need not be known.
    std::vector<std::string> calls;
    for (uint32_t count : {3u, 4u, 5u}) {
      calls.push_back("CreateVertexBuffer(caps=D3DVBCAPS_WRITEONLY, " + std::string(kPositionNormalDiffuseText) +
                      ", vertices=" + std::to_string(count));
      calls.push_back(".Lock(flags=" + std::string(kWriteOnceLock) + ", size=" + std::to_string(count * 28) + ")");
      calls.push_back(".Unlock() -> D3D_OK");
    }
    return calls;
  }

  ::testing::AssertionResult EachHoldsItsBytes() const {
    for (std::size_t i = 0; i < listed_.size(); ++i) {
      // A missing buffer is reported by itself, since PlatformBytes would turn it into an empty
      // vector that looks like lost data. The last check makes sure that the fill did not leave
      // the record marked as locked.
      if (listed_[i]->buffer == nullptr) return ::testing::AssertionFailure() << "buffer " << i << " is missing";
      if (PlatformBytes(listed_[i]->buffer) != data_[i])
        return ::testing::AssertionFailure() << "buffer " << i << " lost its bytes";
      if (listed_[i]->desc.vertices != nullptr) return ::testing::AssertionFailure() << "buffer " << i << " is locked";
    }
    return ::testing::AssertionSuccess();
  }

  ::testing::AssertionResult StillListedNewestFirst() const {
    // listed_ is in order of creation and the list in the reverse, so index 2 is the head and
    // index 0 the end. This holds only while these three are the whole list; tests that add a
    // record do not call it.
    if (d_->vertexBuffers.m_vertexBufferList != listed_[2] || listed_[2]->next != listed_[1] ||
        listed_[1]->next != listed_[0] || listed_[0]->next != nullptr || listed_[0]->prev != listed_[1])
      return ::testing::AssertionFailure() << "the list lost its order";
    return ::testing::AssertionSuccess();
  }

  std::vector<std::vector<uint8_t>> data_;
  // Runs parallel to data_: record i was made with the bytes at i. The pointers are borrowed, as
  // WithData has also put the records into records_, from which TearDown destroys them.
  std::vector<VertexBufferRecord*> listed_;
};

TEST_F(ListedBuffersTest, RebuildMakesEveryBufferAgainOldestFirstWithItsBytes) {
  // Lets go of the platform buffers but not of the records, so the rebuild has to work from what
  // the list and the copies still hold.
  for (VertexBufferRecord* record : listed_) ReleaseField(record->buffer);
  soft::ClearTrace();
  ASSERT_TRUE(d_->RebuildListedVertexBuffers());
  EXPECT_TRUE(test::TraceHasInOrder(RebuildCalls()));
  EXPECT_EQ(soft::CallCount("IDirect3DVertexBuffer7::Optimize"), 0);
  EXPECT_TRUE(EachHoldsItsBytes());
  EXPECT_TRUE(StillListedNewestFirst());
}

// OptimizeVertexBuffer's flag is followed; creation for optimisation is not.
TEST_F(ListedBuffersTest, RebuildOptimizesAgainOnlyTheFlaggedBuffers) {
  VertexBufferRecord* flagged = Empty(6, kPositionNormalDiffuse);
  ASSERT_NE(flagged, nullptr);
  // This sets the record's flag, while usage 3 on the next buffer optimises without setting it.
  // Five buffers are listed when the rebuild runs, and the single Optimize call counted below must
  // be for this one.
  EXPECT_FALSE(d_->OptimizeVertexBuffer(flagged));
  ASSERT_TRUE(flagged->optimized);
  VertexBufferRecord* optimizedAtCreation = WithData(7, kPositionNormalDiffuse, Pattern(7 * 28, 5), 3);
  ASSERT_NE(optimizedAtCreation, nullptr);
  for (VertexBufferRecord* record : {flagged, optimizedAtCreation}) ReleaseField(record->buffer);

  soft::ClearTrace();
  d_->RebuildListedVertexBuffers();
  EXPECT_EQ(soft::CallCount("IDirect3DVertexBuffer7::Optimize"), 1);
  EXPECT_NE(PlatformCaps(flagged->buffer) & D3DVBCAPS_OPTIMIZED, 0u);
  EXPECT_EQ(PlatformCaps(optimizedAtCreation->buffer) & D3DVBCAPS_OPTIMIZED, 0u);
  // Also shows that the buffer was made again: PlatformCaps gives 0 for a missing buffer too, so
  // the clear bit above would not prove it.
  EXPECT_EQ(PlatformBytes(optimizedAtCreation->buffer), Pattern(7 * 28, 5));
}

// A listed system-memory buffer has no copy to fill it from: it comes back
// empty rather than from memory that does not exist.
TEST_F(ListedBuffersTest, RebuildMakesASystemMemoryBufferAgainEmpty) {
  VertexBufferRecord* system = Empty(8, kPositionNormalDiffuse, 0, 1);
  ASSERT_NE(system, nullptr);
  VertexBufferDesc locked{};
  ASSERT_TRUE(d_->LockVertexBuffer(system, &locked));
  // The temporary pattern lives until the end of the statement, long enough for the copy. These
  // 224 bytes exist only in the platform buffer, so they are lost when it is released, and the
  // rebuild still answers true.
  std::memcpy(locked.vertices, Pattern(8 * 28, 77).data(), 8 * 28);
  ASSERT_TRUE(d_->UnlockVertexBuffer(system));
  ReleaseField(system->buffer);
  for (VertexBufferRecord* record : listed_) ReleaseField(record->buffer);

  EXPECT_TRUE(d_->RebuildListedVertexBuffers());
  EXPECT_EQ(PlatformBytes(system->buffer), std::vector<uint8_t>(8 * 28, 0));
  EXPECT_TRUE(EachHoldsItsBytes());
}

TEST_F(ListedBuffersTest, ShutdownReleasesTheBuffersAndEmptiesTheListButKeepsTheRecords) {
  // The list is emptied here, so a later rebuild would find none of these records, though their
  // copies stay intact. The engine still has to destroy each record, which TearDown does after the
  // shutdown.
  d_->Shutdown();
  EXPECT_EQ(soft::LiveObjectCount(), 0) << soft::LiveObjectReport();
  EXPECT_EQ(d_->vertexBuffers.m_vertexBufferList, nullptr);
  for (std::size_t i = 0; i < listed_.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(listed_[i]->tag, kVertexBufferRecordTag);
    EXPECT_EQ(listed_[i]->buffer, nullptr);
    EXPECT_EQ(SystemCopyBytes(listed_[i]), data_[i]) << "the copies belong to the engine's records";
  }
}

TEST_F(ListedBuffersTest, ReleaseDisplayResourcesKeepsTheRecordsListedForTheRebuild) {
  // Unlike Shutdown, this leaves the links and the head of the list in place; they are what
  // RebuildListedVertexBuffers uses to find the records once the platform buffers are gone.
  d_->ReleaseDisplayResources();
  EXPECT_EQ(soft::LiveObjectCount("IDirect3DVertexBuffer7"), 0) << soft::LiveObjectReport();
  EXPECT_TRUE(StillListedNewestFirst());
  for (VertexBufferRecord* record : listed_) EXPECT_EQ(record->buffer, nullptr);

  soft::ClearTrace();
  ASSERT_TRUE(d_->RebuildListedVertexBuffers());
  EXPECT_TRUE(test::TraceHasInOrder(RebuildCalls()));
  EXPECT_TRUE(EachHoldsItsBytes());
}

TEST_F(ListedBuffersTest, SecondStartUpMakesTheListedBuffersAgainOnItsDirect3D) {
  const int objectsBefore = soft::LiveObjectCount();
  ASSERT_TRUE(Start(ModeOf(640, 480, 32), false));
  // The new device must exist before the first buffer is made again. The unchanged object count
  // then shows that the first start's objects were let go and not merely replaced.
  std::vector<std::string> expected = {".CreateDevice("};
  for (const std::string& call : RebuildCalls()) expected.push_back(call);
  EXPECT_TRUE(test::TraceHasInOrder(expected));
  EXPECT_EQ(soft::LiveObjectCount(), objectsBefore) << soft::LiveObjectReport();
  EXPECT_TRUE(EachHoldsItsBytes());
  EXPECT_TRUE(StillListedNewestFirst());
}

// ---- Refusals -------------------------------------------------------------------

TEST_F(VertexBufferTest, NullArgumentsAreRefusedWithoutAPlatformCall) {
  // A valid record stays listed throughout, to show that the refused calls leave the list alone
  // and to give ProcessVertexBuffer one good argument while the other is null. Destroying null is
  // the exception among the refusals: it answers true because there is nothing to do.
  VertexBufferRecord* record = Empty(10, kPositionNormalDiffuse);
  ASSERT_NE(record, nullptr);
  const VertexBufferDesc desc{0, 0, 10, nullptr, kPositionNormalDiffuse};
  soft::ClearTrace();
  EXPECT_EQ(d_->CreateEmptyVertexBuffer(nullptr, 0), nullptr);
  EXPECT_EQ(d_->CreateVertexBufferWithData(nullptr, nullptr), nullptr);
  EXPECT_EQ(d_->CreateVertexBufferWithData(&desc, nullptr), nullptr);
  VertexBufferDesc out{};
  EXPECT_FALSE(d_->LockVertexBuffer(nullptr, &out));
  EXPECT_FALSE(d_->LockVertexBufferWriteOnly(nullptr, &out, 1, 1));
  EXPECT_FALSE(d_->UnlockVertexBuffer(nullptr));
  EXPECT_FALSE(d_->OptimizeVertexBuffer(nullptr));
  EXPECT_FALSE(d_->ProcessVertexBuffer(0, 0, 1, nullptr, record, 0));
  EXPECT_FALSE(d_->ProcessVertexBuffer(0, 0, 1, record, nullptr, 0));
  EXPECT_TRUE(d_->DestroyVertexBuffer(nullptr));
  EXPECT_TRUE(soft::TraceLines().empty());
  EXPECT_EQ(d_->vertexBuffers.m_vertexBufferList, record);
}

struct ProcessRangeCase {
  const char* name;
  uint32_t destinationIndex;
  uint32_t sourceIndex;
  uint32_t count;
};

void PrintTo(const ProcessRangeCase& c, std::ostream* out) { *out << c.name; }

// Source of 10 vertices, destination of 6.
const ProcessRangeCase kRangesPastTheBuffers[] = {
    {"source_end", 0, 5, 6},
    {"destination_end", 1, 0, 6},
    {"count_past_both", 0, 0, 11},
    {"start_wraps_32_bits", 0, 0xFFFFFFFFu, 2},
};

class ProcessRangeTest : public VertexBufferTest, public ::testing::WithParamInterface<ProcessRangeCase> {};

// Each row breaks one rule: 5 + 6 = 11 is past the 10 source vertices, 1 + 6 = 7 past the 6 of the
// destination, and a count of 11 past both. In the last row 0xFFFFFFFF + 2 wraps to 1 in 32 bits,
// so comparing the plain sum with the vertex count would let it through.
TEST_P(ProcessRangeTest, RangePastEitherBufferIsRefusedBeforeAnyPlatformCall) {
  VertexBufferRecord* source = Empty(10, kPositionNormalDiffuse);
  VertexBufferRecord* destination = Empty(6, 0x00A);   // transformed position and diffuse
  ASSERT_TRUE(source && destination);
  const bool lightingBefore = d_->renderStates.m_lightingEnabled;
  soft::ClearTrace();
  EXPECT_FALSE(d_->ProcessVertexBuffer(GetParam().destinationIndex, GetParam().sourceIndex, GetParam().count, source,
                                       destination, 1));
  EXPECT_TRUE(soft::TraceLines().empty());
  // The range is checked before the lighting state is chosen, so a refused call leaves neither the
  // platform nor the remembered state changed.
  EXPECT_EQ(d_->renderStates.m_lightingEnabled, lightingBefore);
}

INSTANTIATE_TEST_SUITE_P(Ranges, ProcessRangeTest, ::testing::ValuesIn(kRangesPastTheBuffers),
                         [](const auto& info) { return std::string(info.param.name); });

struct ProcessCase {
  const char* name;
  uint32_t sourceFormat;
  uint8_t clip;
  const char* operations;
  bool lighting;
};

void PrintTo(const ProcessCase& c, std::ostream* out) { *out << c.name; }

// The operations follow from the source's format and the clip argument: normals add D3DVOP_LIGHT
// and turn lighting on, no normals turn it off, and a non-zero clip adds D3DVOP_CLIP.
const ProcessCase kProcesses[] = {
    {"normals_are_lit", kPositionNormalDiffuse, 0, "D3DVOP_TRANSFORM|D3DVOP_LIGHT", true},
    {"no_normals_transform_only", kPositionDiffuse, 0, "D3DVOP_TRANSFORM", false},
    {"no_normals_clipped", kPositionDiffuse, 1, "D3DVOP_TRANSFORM|D3DVOP_CLIP", false},
};

// Source vertices at 50, 100, 100 to the left and 100 above straight ahead
// of a camera at the origin with zoom 0.5; the destination carries screen
// positions and a colour.
class ProcessTest : public VertexBufferTest, public ::testing::WithParamInterface<ProcessCase> {
 protected:
  static constexpr uint32_t kScreenDiffuse = 0x00A;

  VertexBufferRecord* Source(uint32_t format) {
    const uint32_t stride = VertexSize(format);
    std::vector<uint8_t> data(4 * stride, 0);
    // The camera looks along +x, with +y to the left and +z up. Only the first 12 bytes of each
    // vertex are filled; normals and colours stay zero. Vertex 0 is at half the distance of the
    // others, so its rhw of 0.02 would give it away if the source index were ignored.
    const float positions[4][3] = {{50, 0, 0}, {100, 0, 0}, {100, 50, 0}, {100, 0, 37.5f}};
    for (int i = 0; i < 4; ++i) std::memcpy(&data[i * stride], positions[i], sizeof positions[i]);
    return WithData(4, format, data);
  }

  void SetUp() override {
    VertexBufferTest::SetUp();
    const float origin[3] = {0, 0, 0};
    ASSERT_TRUE(d_->SetCamera(origin, 0, 0, 0, 0.5f));
    ASSERT_TRUE(d_->SetBlendMatrixCount(1));
    destination_ = Empty(6, kScreenDiffuse);
    ASSERT_NE(destination_, nullptr);
  }

  VertexBufferRecord* destination_ = nullptr;
};

TEST_P(ProcessTest, OperationsFollowTheSourceAndLightingSwitchesOnce) {
  const ProcessCase& c = GetParam();
  VertexBufferRecord* opposite = Source(c.lighting ? kPositionDiffuse : kPositionNormalDiffuse);
  VertexBufferRecord* source = Source(c.sourceFormat);
  ASSERT_TRUE(opposite && source);
  // Processes a source of the other kind first, so that lighting is known to be in the opposite
  // state. The first of the two calls below then has to switch it and the second must not, which
  // leaves one render state line for both.
  ASSERT_TRUE(d_->ProcessVertexBuffer(0, 0, 4, opposite, destination_, 0));
  ASSERT_EQ(d_->renderStates.m_lightingEnabled, !c.lighting);

  soft::ClearTrace();
  // Source vertices 1 to 3 go to places 2 to 4, which fits both buffers: 1 + 3 = 4 of 4 and 2 + 3
  // = 5 of 6. Different indices on the two sides show that they are not exchanged on the way to
  // Direct3D.
  EXPECT_TRUE(d_->ProcessVertexBuffer(2, 1, 3, source, destination_, c.clip));
  EXPECT_TRUE(d_->ProcessVertexBuffer(2, 1, 3, source, destination_, c.clip));
  const std::string lighting = std::string("D3DRENDERSTATE_LIGHTING, value=") + (c.lighting ? "0x1" : "0x0");
  EXPECT_EQ(soft::TraceLinesContaining(lighting).size(), 1u);
  EXPECT_EQ(d_->renderStates.m_lightingEnabled, c.lighting);
  EXPECT_EQ(soft::TraceLinesContaining("SetTransform(state=D3DTRANSFORMSTATE_WORLD1,").size(), 2u)
      << "the world transforms are applied on every call";
  EXPECT_TRUE(test::TraceHasInOrder({"SetTransform(state=D3DTRANSFORMSTATE_WORLD1,",
                                     ".ProcessVertices(operations=" + std::string(c.operations) +
                                         ", destIndex=2, count=3, source=IDirect3DVertexBuffer7#"}));
  EXPECT_TRUE(test::TraceHasLine({".ProcessVertices(", "sourceIndex=1, device=IDirect3DDevice7#", "flags=0) -> D3D_OK"}));
}

TEST_P(ProcessTest, DestinationReceivesScreenPositions) {
  VertexBufferRecord* source = Source(GetParam().sourceFormat);
  ASSERT_NE(source, nullptr);
  ASSERT_TRUE(d_->ProcessVertexBuffer(2, 1, 3, source, destination_, GetParam().clip));
  const std::vector<uint8_t> bytes = PlatformBytes(destination_->buffer);
  ASSERT_EQ(bytes.size(), 6u * 20);
  // At a distance of 100 the sideways and upward shares are 50 / 100 = 0.5 and 37.5 / 100 = 0.375,
  // and 320 pixels stand for a share of 1. So the second point is 160 left of the centre (320 -
  // 160 = 160) and the third 120 above it (240 - 120 = 120).
  const float expected[3][2] = {{320, 240}, {160, 240}, {320, 120}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    float screen[4];
    // A destination vertex is 16 bytes of x, y, z and rhw and 4 of colour, so the three results
    // start at bytes 40, 60 and 80. The z value in screen[2] is not compared.
    std::memcpy(screen, &bytes[(2 + i) * 20], sizeof screen);
    EXPECT_NEAR(screen[0], expected[i][0], 1e-3f);
    EXPECT_NEAR(screen[1], expected[i][1], 1e-3f);
    EXPECT_NEAR(screen[3], 0.01f, 1e-6f) << "rhw of a point 100 ahead";
  }
}

INSTANTIATE_TEST_SUITE_P(Processes, ProcessTest, ::testing::ValuesIn(kProcesses),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Creation with each platform call and each heap allocation failing ----------

using test::CallSite;
using test::CallSites;

struct CreationCase {
  const char* name;
  bool halOnly;
  bool withData;
  uint32_t usage;
  uint8_t systemMemory;
  int heapAllocations;                // the record, and the copy where there is one
  // On the transform device a failed upload still leaves the data in the copy, so the record is
  // kept. Without a copy a failed Lock means that the data has nowhere to go, and creation gives
  // null. Optimize is in none of the sets: its failure during creation gives null, although
  // OptimizeVertexBuffer merely leaves its flag clear.
  std::set<std::string> survivable;   // calls whose failure still gives a record
};

void PrintTo(const CreationCase& c, std::ostream* out) { *out << c.name; }

// On the T&L device the fill's unlock is the upload, a lock and an unlock
// of the platform: a failure there is an unreported unlock failure, after
// which nothing is optimized.
const CreationCase kCreations[] = {
    {"tnl_video_memory", false, false, 0, 0, 2, {}},
    {"tnl_system_memory", false, false, 0, 1, 1, {}},
    {"hal_empty", true, false, 1, 0, 1, {}},
    {"tnl_with_data", false, true, 0, 0, 2, {"IDirect3DVertexBuffer7::Lock", "IDirect3DVertexBuffer7::Unlock"}},
    {"tnl_with_data_optimized", false, true, 3, 0, 2, {"IDirect3DVertexBuffer7::Lock", "IDirect3DVertexBuffer7::Unlock"}},
    {"hal_with_data", true, true, 0, 0, 1, {"IDirect3DVertexBuffer7::Unlock"}},
    {"hal_with_data_optimized", true, true, 3, 0, 1, {"IDirect3DVertexBuffer7::Unlock"}},
};

class CreationFaultTest : public VertexBufferTest, public ::testing::WithParamInterface<CreationCase> {
 protected:
  void SetUp() override {
    VertexBufferTest::SetUp();
    if (GetParam().halOnly) StartOnHalOnly();
  }

  // Creates without keeping the record; a CGFXException gives null and
  // is kept in thrown_.
  VertexBufferRecord* Create() {
    const CreationCase& c = GetParam();
    const VertexBufferDesc desc{0, c.usage, 12, nullptr, kPositionNormalDiffuse};
    const std::vector<uint8_t> data = Pattern(12 * 28, 8);
    // Create runs many times in one test, so an exception kept from an earlier round has to be
    // dropped, or a later success would look like a throw.
    thrown_.reset();
    try {
      return c.withData ? d_->CreateVertexBufferWithData(&desc, data.data())
                        : d_->CreateEmptyVertexBuffer(&desc, c.systemMemory);
    } catch (const CGFXException& e) {
      thrown_ = e;
    }
    return nullptr;
  }

  std::optional<CGFXException> thrown_;
};

TEST_P(CreationFaultTest, EachFailingPlatformCallGivesNullAndLeavesNothing) {
  const int objectsBefore = soft::LiveObjectCount();
  const std::size_t blocksBefore = soft::LiveHeapBlocks();
  soft::ClearTrace();
  VertexBufferRecord* made = Create();
  ASSERT_NE(made, nullptr);
  // The first creation runs without faults and serves as the list of calls to break, each named by
  // method and its number among that method's calls. It is read before the record is destroyed, so
  // that only calls of the creation are tried.
  const std::vector<CallSite> sites = CallSites();
  ASSERT_FALSE(sites.empty());
  EXPECT_TRUE(d_->DestroyVertexBuffer(made));

  for (const CallSite& site : sites) {
    SCOPED_TRACE(site.method + " #" + std::to_string(site.nth));
    soft::FailCall(site.method, site.nth, DDERR_GENERIC);
    VertexBufferRecord* record = Create();
    // Faults are cleared before the checks and the destruction, so that the armed failure can only
    // strike inside Create.
    soft::ClearFaults();
    EXPECT_FALSE(thrown_.has_value());
    EXPECT_EQ(record != nullptr, GetParam().survivable.count(site.method) > 0);
    if (record != nullptr) {
      // A surviving record must be at the head of the list on the transform device and must not be
      // listed on the other one. Once it is destroyed, the list, the objects and the heap blocks
      // must be back where they were.
      EXPECT_EQ(d_->vertexBuffers.m_vertexBufferList == record, !GetParam().halOnly);
      EXPECT_TRUE(d_->DestroyVertexBuffer(record));
    }
    EXPECT_EQ(d_->vertexBuffers.m_vertexBufferList, nullptr);
    EXPECT_EQ(soft::LiveObjectCount(), objectsBefore) << soft::LiveObjectReport();
    EXPECT_EQ(soft::LiveHeapBlocks(), blocksBefore);
  }
}

TEST_P(CreationFaultTest, EachFailingHeapAllocationThrowsAndLeavesNothing) {
  const int objectsBefore = soft::LiveObjectCount();
  const std::size_t blocksBefore = soft::LiveHeapBlocks();
  int failingPoints = 0;
  // Fails the first allocation, then the second, and so on until a creation succeeds because it
  // has no n-th one. With a record and a copy, rounds 1 and 2 throw and round 3 gives a record, so
  // failingPoints ends at 2. The limit of 10 only keeps the loop finite.
  for (int nth = 1; nth <= 10; ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth));
    soft::FailAllocation(nth);
    VertexBufferRecord* record = Create();
    soft::ClearFaults();
    // Exactly one of the two must happen: an exception or a record. A null without an exception
    // fails here, as running out of memory is reported differently from a failed platform call.
    EXPECT_NE(thrown_.has_value(), record != nullptr);
    if (thrown_) {
      EXPECT_EQ(thrown_->code, kOutOfMemoryCode);
      EXPECT_STREQ(thrown_->message, "");
    }
    // A finished record owns one platform buffer, hence the one object more; after a throw there
    // must be none left over.
    EXPECT_EQ(soft::LiveObjectCount(), objectsBefore + (record != nullptr ? 1 : 0)) << soft::LiveObjectReport();
    if (record != nullptr) {
      EXPECT_TRUE(d_->DestroyVertexBuffer(record));
      break;   // no n-th allocation: every one was failed once
    }
    ++failingPoints;
    EXPECT_EQ(d_->vertexBuffers.m_vertexBufferList, nullptr);
    EXPECT_EQ(soft::LiveHeapBlocks(), blocksBefore);
  }
  EXPECT_EQ(failingPoints, GetParam().heapAllocations);
  EXPECT_EQ(soft::LiveObjectCount(), objectsBefore);
  EXPECT_EQ(soft::LiveHeapBlocks(), blocksBefore);
}

INSTANTIATE_TEST_SUITE_P(Creations, CreationFaultTest, ::testing::ValuesIn(kCreations),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
