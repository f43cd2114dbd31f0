// What the Linux and the Windows gfx_replay share: the command line, the
// capture file read, the replay, the report and the frames written and
// compared. Answers the exit status: 0 replayed, 1 the replay failed, 2 bad
// input (an unknown option, an unreadable file, a capture too new or
// malformed).
#pragma once

#include "hosts/replay/replay_options.h"
#include "hosts/replay/replay_session.h"

namespace replay {

int RunReplay(const CommandLine& line, const ReplayModule& module, const ReplayHost& host);

// Parses argv; false when the program should end at once with status.
bool ReadReplayCommandLine(int argc, char** argv, CommandLine& line, int& status);

}  // namespace replay
