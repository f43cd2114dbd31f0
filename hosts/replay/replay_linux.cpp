// gfx_replay on the software platform: the module linked in, windows of the
// platform's own, deterministic and headless.
#include <cstdlib>
#include <cstdio>

#include "hosts/replay/replay_run.h"
#include "hosts/replay/software_host.h"
#include "platform/soft/control.h"

int main(int argc, char** argv) {
  replay::CommandLine line;
  int status = 0;
  if (!replay::ReadReplayCommandLine(argc, argv, line, status)) return status;
  // A replay is not captured again.
  unsetenv("GFXD3D7_CAPTURE");
  soft::SetRenderThreads(static_cast<unsigned>(line.threads));

  const replay::ReplayModule module{&CrearDevice, &DestruirDevice, &NumeroDispositivos, &DescripcionDispositivo};
  return replay::RunReplay(line, module, replay::SoftwarePlatformHost());
}
