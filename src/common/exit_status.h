#pragma once
// The exit statuses of both programs.

namespace tavik {

// The work is done: "Done." shown, or every page written.
inline constexpr int kExitDone = 0;
// The run stopped: a fatal report, or a file that could not be read or written.
inline constexpr int kExitFailed = 1;
// The usage text, or a usage error.
inline constexpr int kExitUsage = 2;

}  // namespace tavik
